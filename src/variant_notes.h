// What the steps of a variant tell about the inputs they read and the files
// they write, for the findings that a run reports (run/findings.h). The
// pipeline hands one VariantNotes to every step; the default one forgets
// everything, so a run without findings pays nothing for them and keeps
// nothing for them.
//
// Like generator.h it belongs to no subsystem: every step reports to it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tables.h"
#include "text/utf8_input.h"

class VariantNotes {
 public:
  virtual ~VariantNotes() = default;

  // A variant begins: what was noted of the one before is dropped.
  virtual void variantBegins() {}

  // The variant's pages go into the directory `outputDir`.
  virtual void outputDirectory(const char* outputDir) { (void)outputDir; }

  // A line of the configuration that carries something, numbered as the
  // reader counts lines, as the reader sees it before it reads its words:
  // trimmed and collapsed (config/config_lines.h), not yet converted from
  // UTF-8; the first line without the byte order mark the reader drops.
  virtual void configurationLine(int32_t number, const std::string& line) {
    (void)number, (void)line;
  }

  // A line of the configuration `configPath` could not be read as a
  // configuration line: its error is on its way to the driver, which prints
  // it and ends the run, so nothing of the variant is reported after it.
  virtual void configurationFailed(const char* configPath) { (void)configPath; }

  // A "-" line of language `code` switched `name` off. (The "+" lines are in
  // the variant's EntrySources, which variantEnded gets.)
  virtual void switchedOff(const std::string& code, const std::string& name) {
    (void)code, (void)name;
  }

  // The reader and discovery are done with the index of every template:
  // the notes may take them over, moving them out of `indexes`, for the
  // findings at the variant's end; what is left there is dropped. An index
  // reads the template it indexes, which lives until variantEnded returns.
  // `tables` holds every entry of the variant, the text files not yet read.
  virtual void templatesIndexed(const LanguageTables& tables, TemplateIndexes& indexes) {
    (void)tables, (void)indexes;
  }

  // A text file was read for a placeholder; `content` as it was read, before
  // any conversion, which `takenAsUtf8` tells: the file is converted from
  // UTF-8.
  virtual void textFileRead(const std::string& path, const std::string& content, bool takenAsUtf8) {
    (void)path, (void)content, (void)takenAsUtf8;
  }

  // The text file of the entry `name`, of `kind`, in the table of language
  // `code` was missing or empty, so the entry is empty, and the loader is
  // about to warn of it. Returns true where a finding of the notes tells why
  // the file was looked for: the loader then leaves its warning out.
  virtual bool textFileMissing(const std::string& code, const std::string& name,
                               PlaceholderKind kind) {
    (void)code, (void)name, (void)kind;
    return false;
  }

  // True where pageJudged needs the unstable line of each page.
  virtual bool looksAtPages() const { return false; }

  // A page was written, or judged: its new content, and where looksAtPages,
  // the start of its first line that reading back would change
  // (findUnstableLine in run/page_findings.h), else std::string::npos.
  virtual void pageJudged(const char* path, const std::string& content, std::size_t unstableLine) {
    (void)path, (void)content, (void)unstableLine;
  }

  // Under -utf8: the page of language `code` was written, or judged, and
  // declares no charset (text/charset_declaration.h), so that a server's
  // default decides how it is read.
  virtual void pageDeclaresNoCharset(const std::string& code) { (void)code; }

  // Without -utf8: the page of language `code` holds a byte from 80 to FF,
  // which ISO 8859-2 reads, and which a browser told UTF-8 garbles.
  virtual void pageHoldsEightBitText(const std::string& code) { (void)code; }

  // Under -utf8 the template of language `code` was decided as `encoding`
  // (text/utf8_input.h); without it, as UTF-8 always.
  virtual void templateDecided(const std::string& code, DecidedEncoding encoding) {
    (void)code, (void)encoding;
  }

  // The variant is read: its tables are complete, and its pages are written
  // next. The notes may look meanwhile at what needs only these, which stay
  // as they are until variantLeft.
  virtual void variantRead(const char* configPath, const char* templatePath,
                           const LanguageTables& tables, const TemplateTexts& templates,
                           const EntrySources& sources) {
    (void)configPath, (void)templatePath, (void)tables, (void)templates, (void)sources;
  }

  // The variant is left, after variantEnded or by an error: nothing of what
  // variantRead was given is looked at any more.
  virtual void variantLeft() {}

  // The variant's pages are written: report what it would lose or garble.
  // `sources` holds the "+" line that set each entry.
  virtual void variantEnded(const char* configPath, const char* templatePath,
                            const LanguageTables& tables, const TemplateTexts& templates,
                            const EntrySources& sources) {
    (void)configPath, (void)templatePath, (void)tables, (void)templates, (void)sources;
  }

  // The rule search of stylesheet completion took the required block
  // `block` (its index among the patch's blocks) as present: an occurrence of
  // its selector at `position` of `stylesheet`, the stylesheet as it was read,
  // is followed by a "{" before the next "}".
  virtual void ruleFound(std::size_t block, const std::string& stylesheet, std::size_t position) {
    (void)block, (void)stylesheet, (void)position;
  }

  // A stylesheet was completed from `patch`, whose required `blocks` were
  // appended where `appended` is set; `stylesheet` is the stylesheet as it was
  // read, before them.
  virtual void stylesheetCompleted(const char* patchPath, const char* stylesheetPath,
                                   const std::string& patch, const std::vector<std::string>& blocks,
                                   const std::vector<bool>& appended,
                                   const std::string& stylesheet) {
    (void)patchPath, (void)stylesheetPath, (void)patch, (void)blocks, (void)appended,
        (void)stylesheet;
  }
};
