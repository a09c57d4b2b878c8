// The one worker of the program. Generator keeps no state between calls: every
// operation gets what it works on as arguments, and its members are only what
// it reports to and works through: the two console streams and the home of
// the messages said on them (text/messages.h), the run's output
// (output_files.h: a writing or a checking one, which the driver picks), the
// notes the findings are made from (variant_notes.h), whether the run is
// quiet and whether it writes UTF-8 (-utf8). Each subsystem defines its own
// operations in its own files (named below).
//
// Every operation that fails raises the program's error, a ProgramError
// (program_error.h) with the message quoted in its comment; nothing catches it
// on the way to the run driver but to add a note that only it can tell.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "output_files.h"
#include "tables.h"
#include "text/kept_texts.h"
#include "text/messages.h"
#include "text/utf8_input.h"
#include "variant_notes.h"

class Generator {
 public:
  // `out` receives progress, written/unchanged lines and notices; `err`
  // receives warnings. Every file is read and written through `output`; each
  // step tells `notes` what the findings need. Without `output` the Generator
  // writes (a WritingOutput of its own), without `notes` nothing is noted.
  // `quiet` leaves out the progress lines, the unchanged lines, the notices
  // and the $KONYVTARURL warning. `utf8` (-utf8) reads every input file as a
  // whole into UTF-8 text (decideInput) and writes pages and stylesheets in
  // UTF-8, without character references.
  Generator(std::ostream& out, std::ostream& err, OutputFiles* output = nullptr,
            VariantNotes* notes = nullptr, bool quiet = false, bool utf8 = false);
  ~Generator();
  Generator(const Generator&) = delete;
  Generator& operator=(const Generator&) = delete;

  // --- Run control (src/run/pipeline.cpp) ---

  // Makes the pages of one variant: reads `configPath` and the templates of
  // its languages, completes the tables, and writes one page per language into
  // `outputDir` or its language subdirectory.
  void generateVariant(const char* configPath, const char* templatePath, const char* outputDir,
                       bool ignoreMissing) const;

  // Expands each language's template with its table and writes the page
  // `fileName` into `outputDir` (base language) or `outputDir`/code, creating
  // that subdirectory when missing. Under -utf8 every charset that a page
  // declares becomes utf-8 (text/charset_declaration.h), and the notes hear
  // of a page that declares none. Raises "dir. letrehozas hiba: " + the
  // subdirectory when it cannot be created.
  void writePages(const LanguageTables& tables, const char* outputDir, const char* fileName,
                  const TemplateTexts& templates) const;

  // --- String utilities (src/text/string_utils.cpp) ---

  // True when `text` is not empty and holds only letters, digits and "_".
  static bool isIdentifier(const std::string& text);

  // `path` with "." + `suffix` put before its extension: fulek.htp and eng give
  // fulek.eng.htp. An empty suffix gives the path unchanged. Raises
  // "tul hosszu utvonal: " when the result does not fit a PathBuffer.
  static std::string pathWithSuffix(const char* path, const char* suffix);

  // `value` as decimal text ("%d").
  static std::string numberText(int32_t value);

  // --- Text files (src/text/text_files.cpp) ---

  // The normalised text of the file at `path` as the run's output sees it (an
  // earlier write of a checking run counts): every line trimmed of CR, LF and
  // tab at both ends and of spaces at its end, and followed by one line feed.
  // With `mustExist` false a missing path gives the empty text. Raises
  // "nyitasi hiba: " + path when the file cannot be opened (also a directory),
  // "olvasasi hiba: " + path when reading stops before the end.
  std::string readTextFile(const char* path, bool mustExist) const;

  // Reads the next line of `stream` into `line`, trimmed like readTextFile's
  // lines, and raises `counter` by 1. Returns false, changing neither, at the
  // end of the stream or when the read fails; the stream's end-of-file state
  // tells the two apart.
  static bool readTrimmedLine(std::istream& stream, std::string& line, int32_t& counter);

  // Under -utf8: `text`, the normalised text of the input file `path` (as
  // readTextFile gives it; every kind of input is decided on it), decided as
  // a whole (text/utf8_input.h: a byte order mark dropped, well-formed UTF-8
  // taken as it is, 8-bit text converted from ISO 8859-2, or from
  // Windows-1250 where a byte from 80 to 9F stands), and its first line
  // trimmed again at its start where a mark stood before it, as reading
  // trims a line; a text that was its mark alone on one line is empty.
  // Trimming and line feeds are ASCII, which the decision and the conversion
  // leave as they are, so this is what reading back the decided bytes of the
  // file gives, but for two shapes: a mark after CR or tabs that begin the
  // file is its mark too (trimmed away before the decision, they leave it
  // first), and a mark with one line feed after it is empty, like a mark
  // alone.
  // Prints the notice "file " + path + " has latin2 encoding" (or "has
  // windows-1250 encoding") for a converted file, and tells what it was
  // decided as in `decided` when given. Without -utf8, `text` as it is, and
  // `decided` is left.
  std::string decideInput(const std::string& path, std::string text,
                          DecidedEncoding* decided = nullptr) const;

  // The notice of an input file `path` decided under -utf8 as `decided`:
  // "file " + path + " has latin2 encoding" (or "has windows-1250
  // encoding") for a converted file; nothing for a UTF-8 one.
  void sayDecided(const std::string& path, DecidedEncoding decided) const;

  // --- Kept inputs (src/text/kept_inputs.cpp) ---

  // The input file at `path` read as readTextFile reads it and prepared as
  // its `kind` is (text/kept_texts.h): under -utf8 decided as decideInput
  // decides it (a text file only where it holds text); without it, a text
  // file taken as UTF-8 loses its byte order mark and is written with
  // character references. Says nothing: the caller says the lines of what
  // the preparation found, on every reading alike. The first reading of a
  // file in the run reads it from disk (one open, one query of its size, one
  // read) and keeps its text by the file's identity, `kind` and -utf8; every
  // later one, of the same file by any path, takes the kept text. A path
  // that a checking run would have written or removed by now is read as it
  // would have left it, and nothing read there is kept. Raises the errors of
  // readTextFile.
  InputText readPrepared(const char* path, bool mustExist, InputKind kind) const;

  // readPrepared's text of a template, a patch or a stylesheet, the notice
  // of its decision said (sayDecided) under -utf8, and the decision told in
  // `decided` when given; without -utf8 `decided` is left.
  std::string readInput(const char* path, bool mustExist, InputKind kind,
                        DecidedEncoding* decided = nullptr) const;
  // readInput's text shared with the kept one, not copied; with `madeAhead`,
  // what a reading ahead made of the text as read besides, where it was read
  // ahead (InputText::madeAhead).
  std::shared_ptr<const std::string> readSharedInput(
      const char* path, bool mustExist, InputKind kind, DecidedEncoding* decided = nullptr,
      std::shared_ptr<void>* madeAhead = nullptr) const;

  // The configuration file at `path` as its lines are read, from disk, also
  // where a checking run would have written it, and kept like readPrepared's
  // texts: its byte order mark skipped (and told, but under -utf8), every
  // line trimmed as readTrimmedLine trims it; under -utf8 the rest of the
  // file read back (normalisedText) and decided first, as decideInput
  // decides it, nothing said. Raises "nyitasi hiba: " + path when the file
  // cannot be opened (also a directory); where reading stops before the end
  // the text holds the lines read whole before it (under -utf8 what was
  // read), the failure is told, and nothing is kept.
  ConfigurationText readConfigurationText(const char* path) const;

  // Writes `content` to `path` unless reading the file back already gives
  // exactly `content`, and prints " + path OK" or " + path maradt"; a
  // checking run's output judges instead and prints " + path valtozna" or
  // " + path maradt" (output_files.h). What a killed run left beside the file
  // is removed first. The new content replaces the old file in one step
  // (replaceFileContent), so no reader sees it half written. Returns what
  // reading the file back gave before. Raises
  // "nyitasi hiba: " + path when the existing file cannot be read,
  // "nem irhato " + path when it cannot be written; the old file then stays
  // as it was.
  std::string writeIfChanged(const char* path, const std::string& content) const;

  // --- Character references (src/text/encoding.cpp) ---

  // Decodes the UTF-8 `text` (up to its first zero byte) and writes each
  // character that ISO 8859-2 holds as its byte, every other one as "&#N;".
  static std::string utf8ToReferences(const char* text);

  // --- Configuration reader (src/config/config_reader.cpp) ---

  // Fills `tables` and `templates` from the configuration file `configPath`
  // and the templates of `templatePath` and its languages. Prints the progress
  // line and the KONYVTARURL warnings. Raises "nyitasi hiba: ", the errors of
  // readTextFile for templates, and the line errors "rossz language sor" and
  // "rossz adat" prefixed by configPath and the line number; a UTF-8 byte
  // order mark at the file's start is dropped before its first line. Under
  // -utf8 the configuration and each template are decided as a whole
  // (decideInput), their notices printed after the progress line in the order
  // the files are read, and no line is converted to character references.
  // With `indexes`, also leaves there the index of every template it read
  // (template/classification.h), for discovery to use; with `sources`, the
  // paths and the "+" line that set each entry. Tells the notes each line
  // that carries something, each "-" line and a line error (variant_notes.h).
  void readConfiguration(LanguageTables& tables, TemplateTexts& templates, const char* configPath,
                         const char* templatePath, bool ignoreMissing,
                         TemplateIndexes* indexes = nullptr, EntrySources* sources = nullptr) const;

  // Reads ahead, on threads beside the run (text/input_prefetch.h), the
  // template `templatePath` and those of the languages that the configuration
  // `configPath` names, as the texts of the variant numbered `variant`, and
  // drops what was read ahead for the variants before the one before it.
  // Where the run's kept texts read nothing ahead, does nothing.
  void readVariantAhead(const char* configPath, const char* templatePath, int64_t variant) const;

  // --- Placeholder classification and discovery (src/template/classification.cpp) ---

  // How `name` occurs in `templateText`: a kind from KindAbsent to KindBlock.
  static PlaceholderKind classifyPlaceholder(const std::string& templateText,
                                             const std::string& name);

  // Adds to `names` every name after a "$" in `templateText` (with "_begin" and
  // "_end" removed) that classifies as more than KindAbsent.
  static void collectDollarNames(const std::string& templateText, NameSet& names);

  // Inserts into each language's table, with empty text and OriginDiscovered,
  // every name its template uses that the table lacks. Uses the index of a
  // template from `indexes` where there is one, instead of making it again.
  static void addDiscoveredPlaceholders(LanguageTables& tables, const TemplateTexts& templates,
                                        const TemplateIndexes* indexes = nullptr);

  // --- Template expansion (src/template/expansion.cpp) ---

  // Turns `pageText`, a copy of a language's template, into the page text in
  // place, with the entries of `table`. Raises "tul mely beagyazas: " + name
  // when values re-create blocks without end, and "tul nagy lap: " +
  // `pagePath` when the page would grow past its size limit (limits in
  // template/expansion.h).
  static void expandTemplate(const PlaceholderTable& table, std::string& pageText,
                             const char* pagePath);
  // The same, as the page of `templateText`, which is read and not copied, in
  // `page`, whose memory is taken again (one string for a variant's pages
  // spares the system handing a page's worth of memory back and forth).
  static void expandTemplateInto(const PlaceholderTable& table, const std::string& templateText,
                                 std::string& page, const char* pagePath);

  // --- Text-file placeholders (src/template/text_file_placeholders.cpp) ---

  // Replaces the text of every configured placeholder that is not KindDollar
  // by the content of its text file in `templateDir`. Prints the warnings for
  // empty contents and the notices for UTF-8 files (under -utf8, each file is
  // decided instead: decideInput); raises the errors of
  // readTextFile and of forming the path. With `sources`, an error about a
  // file that a "+" line names notes that line: "named by " + cfg + "(" +
  // line + "): " + the line, and when the template does not use the name,
  // "; " + template + " does not use $" + name + ", so its value is read as a
  // file name".
  void loadTextFilePlaceholders(LanguageTables& tables, const char* templateDir, bool ignoreMissing,
                                const EntrySources* sources = nullptr) const;

  // --- Stylesheet completion (src/stylesheet/rule_completion.cpp) ---

  // Appends to the stylesheet at `stylesheetPath` every required block of the
  // patch at `patchPath` whose selector has no rule there yet, and writes the
  // stylesheet when it changed. Under -utf8 both are decided (decideInput)
  // and the stylesheet's @charset rule names UTF-8
  // (stylesheet/charset_rule.h). Raises the errors of readTextFile and
  // writeIfChanged.
  void completeStylesheet(const char* patchPath, const char* stylesheetPath) const;

  // True in a run that prints only the lines that tell of a change or a
  // problem.
  bool quiet() const { return quiet_; }

  // True in a run under -utf8: every input file is decided as a whole and
  // read as UTF-8 text, no character reference is made, and each page's
  // declared charset is utf-8.
  bool utf8() const { return utf8_; }

 private:
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<OutputFiles> ownOutput_;  // when no output was given
  OutputFiles& output_;
  VariantNotes& notes_;
  const bool quiet_;
  const bool utf8_;
  // Where every error, warning and notice is said (text/messages.h), on the
  // two streams above and under the run's -quiet.
  const Messages messages_{out_, err_, quiet_};
};
