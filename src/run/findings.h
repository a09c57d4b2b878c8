// The findings of a run: what a variant would lose or garble, reported as
// "varnok: warning: " lines after the variant's pages (FindingsReport). The
// report collects what the steps of the pipeline tell it and prints; each
// finding is an analysis beside its subject, which returns what it found:
// the names, blocks and option values of the templates in template/
// (name_findings.h, block_findings.h, option_findings.h), the encodings in
// text/ (encoding_findings.h), the pages where they are written
// (page_findings.h), the stylesheets in stylesheet/ (stylesheet_findings.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "run/page_findings.h"
#include "stylesheet/stylesheet_findings.h"
#include "tables.h"
#include "template/name_findings.h"
#include "text/encoding_findings.h"
#include "variant_notes.h"

// Collects the notes of each variant and prints its findings on `err` when it
// ends: templates missing (under -ignorefultxt), names its templates use but
// its configuration does not set, names set but used nowhere, unpaired block
// markers, set names whose dollar form also takes the start of a longer one,
// IndexKihagy values that no kept block offers, byte order marks that reach a
// page, UTF-8 that stays unconverted, Windows-1250 punctuation, language entries that their
// own template holds no form of while another page does, pages that never
// read back unchanged, and the pages of languages the variant no longer has;
// and of each stylesheet, the blocks that would be appended, blocks with a
// "/*" that has no "*/" before their closing "}", blocks taken as present
// from a comment or a longer selector, and a block of the stylesheet that is
// never closed. A text file missing where its
// text fills a marker of the page counts with the findings, its warning the
// loader's; the loader's warnings of the files of an unfilled language entry
// are left out, since the entry's finding tells why they were looked for. It
// reads no input again: what it looks at is what the steps read and made,
// kept for the variant only as far as a finding needs it; of the disk it asks
// only whether a missing template is there and what the output directory
// holds.
class FindingsReport : public VariantNotes {
 public:
  // `utf8`: the run writes UTF-8 (-utf8), so its inputs' encodings are no
  // finding, and a template's charset is judged as a UTF-8 page's. With
  // `holdStalePages` (-prune) the findings of stale pages are not printed
  // when their variant ends, but kept for the end of the run
  // (reportHeldStalePages).
  explicit FindingsReport(std::ostream& err, bool utf8 = false, bool holdStalePages = false);
  ~FindingsReport() override;
  FindingsReport(const FindingsReport&) = delete;
  FindingsReport& operator=(const FindingsReport&) = delete;

  void variantBegins() override;
  void outputDirectory(const char* outputDir) override;
  void configurationLine(int32_t number, const std::string& line) override;
  void switchedOff(const std::string& code, const std::string& name) override;
  void templatesIndexed(const LanguageTables& tables, TemplateIndexes& indexes) override;
  void textFileRead(const std::string& path, const std::string& content, bool takenAsUtf8) override;
  bool textFileMissing(const std::string& code, const std::string& name,
                       PlaceholderKind kind) override;
  bool looksAtPages() const override { return true; }
  void pageJudged(const char* path, const std::string& content, std::size_t unstableLine) override;
  void pageDeclaresNoCharset(const std::string& code) override;
  void pageHoldsEightBitText(const std::string& code) override;
  void templateDecided(const std::string& code, DecidedEncoding encoding) override;
  void variantRead(const char* configPath, const char* templatePath, const LanguageTables& tables,
                   const TemplateTexts& templates, const EntrySources& sources) override;
  void variantEnded(const char* configPath, const char* templatePath, const LanguageTables& tables,
                    const TemplateTexts& templates, const EntrySources& sources) override;
  void variantLeft() override;
  void ruleFound(std::size_t block, const std::string& stylesheet, std::size_t position) override;
  void stylesheetCompleted(const char* patchPath, const char* stylesheetPath,
                           const std::string& patch, const std::vector<std::string>& blocks,
                           const std::vector<bool>& appended,
                           const std::string& stylesheet) override;

  // How many of the findings printed so far in the run count: all but the
  // required blocks that would be appended, which is the run's own work; and
  // the texts lost from a page, whose warnings the loader printed.
  int32_t counted() const { return main_.counted; }

  // The stale pages that the variants of the run named so far.
  const StalePageSearch& stalePages() const { return stalePages_; }

  // After the last variant, under `holdStalePages`: the findings of the
  // stale pages held back, in the order found, each page once (the first
  // variant that named it tells), but for those of `removed`, which go.
  void reportHeldStalePages(const std::vector<std::string>& removed);

 private:
  // What the findings of an ended variant read (findings.cpp).
  struct Variant;
  // Prints what was said when the step that made it ends (findings.cpp).
  class PrintAtEnd;
  // Said findings are printed once they pass this many bytes, so that a
  // write holds a few hundred of them at most.
  static constexpr std::size_t kPrintedAtOnce = 16384;
  // The findings said and not yet printed: a stream over a text.
  class Said : public std::streambuf {
   public:
    std::string text;

   protected:
    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* bytes, std::streamsize count) override;
  };
  // Where findings are said, and how many of them count.
  struct Sink {
    Said said;
    std::ostream saying{&said};
    std::string warning;  // the text of the finding being said, kept for the next
    int32_t counted = 0;
  };
  // The findings of a variant that read only what the variant read, looked
  // for on a thread of their own while its pages are written (variantRead),
  // and said where they come in the variant's findings.
  struct Beside {
    Sink sink;
    std::exception_ptr error;
    // What the thread read of the templates, which the rest of the
    // variant's findings read too once it is done.
    std::unique_ptr<Variant> variant;
    std::thread thread;
  };

  // The first reading of a text file: its path and what its encoding makes
  // of its content as it was read, before any conversion.
  struct TextFileRead {
    std::string path;
    TextEncodings encodings;
  };
  // A page that does not read back as written, and its first line that does
  // not.
  struct UnstablePage {
    std::string path;
    int32_t line;
  };

  // One finding: "varnok: warning: " + file, "(" + line + ")" when there is
  // one, ": " and the sentence. It counts unless `counts` is false.
  void warn(std::string_view file, int32_t line, const std::string& sentence, bool counts = true);
  // The same, of a sentence in parts, joined as it is said: a site may have
  // a hundred thousand findings of one kind.
  void warn(std::string_view file, int32_t line, std::initializer_list<std::string_view> sentence,
            bool counts = true);
  // Prints the findings said and not yet printed, as one write.
  void printSaid();
  // The findings that need only what the variant read, in their order.
  void reportWhatWasRead(const Variant& variant);
  // Waits for the findings looked for beside the pages, where there are any.
  void joinBeside();

  // The index of the template of language `code`, or null.
  const TemplateIndex* indexOf(const std::string& code) const;

  // The steps of variantEnded, each one finding, in the order they print.
  void reportMissingTemplates(const Variant& variant);
  std::vector<StalePage> stalePagesOf(const Variant& variant);
  void reportUnsetNames(const Variant& variant, const std::vector<StalePage>& stale);
  void reportUnusedNames(const Variant& variant);
  void reportUnpairedMarkers(const Variant& variant);
  void reportPrefixShadows(const Variant& variant);
  void reportUnmatchedOptionValues(const Variant& variant);
  void reportEncodings(const Variant& variant);
  void reportUnfilledLanguageEntries(const Variant& variant);
  void reportUnstablePages();
  void reportCharsets(const Variant& variant);
  void reportStalePages(const Variant& variant, const std::vector<StalePage>& stale);

  // The finding of the stale page `page`, no longer made by `configPath`.
  void reportStalePage(const StalePage& page, const char* configPath);

  std::ostream& err_;
  Sink main_;  // the findings said and not yet printed on err_, and those counted
  // The sink of the thread that says findings beside the pages; on every
  // other thread none, and findings go to main_.
  static thread_local Sink* besideSink_;
  std::unique_ptr<Beside> beside_;
  const bool utf8_;
  const bool holdStalePages_;
  // Of the whole run: the pages made, and the stale pages found.
  StalePageSearch stalePages_;
  // Of the current variant:
  LineEncodings configurationEncodings_;        // of its configuration's lines
  std::map<std::string, NameSet> switchedOff_;  // code -> names of its "-" lines
  TemplateIndexes indexes_;                     // of its templates, by code
  // Its language entries that their own template leaves unfilled.
  std::vector<UnfilledLanguageEntry> unfilledEntries_;
  std::set<std::string> textFilePaths_;      // of the text files with a finding
  std::vector<TextFileRead> textFiles_;      // those, in the order first read
  std::vector<UnstablePage> unstablePages_;  // in the order they were judged
  // The codes of the pages that declare no charset, in the order judged.
  std::vector<std::string> undeclaredCharsets_;
  NameSet eightBitPages_;                           // codes, without -utf8
  std::map<std::string, DecidedEncoding> decided_;  // code -> its template's
  std::string outputDir_;
  // Of the current stylesheet:
  std::vector<RuleFound> rulesFound_;
  std::string ruleStylesheet_;  // the stylesheet as read, where rulesFound_ point
};
