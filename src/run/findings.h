// The findings of a run: what a variant would lose or garble, reported as
// "varnok: warning: " lines after the variant's pages (FindingsReport), and
// the tests behind them, on plain texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include "output_files.h"
#include "tables.h"
#include "variant_notes.h"

// Collects the notes of each variant and prints its findings on `err` when it
// ends: names its templates use but its configuration does not set, names set
// but used nowhere, unpaired block markers, byte order marks, UTF-8 that stays
// unconverted, pages that would become empty, pages that never read back
// unchanged; and of each stylesheet, the blocks that would be appended and
// blocks with a "/*" that has no "*/" before their closing "}". Reads the
// configuration again through `output`.
class FindingsReport : public VariantNotes {
 public:
  FindingsReport(std::ostream& err, OutputFiles& output) : err_(err), output_(output) {}

  // The findings printed so far that count against a -strict run: all but
  // the advice that a required block would be appended.
  int32_t counted() const { return counted_; }

  void variantBegins() override;
  void setLine(const std::string& code, const std::string& name, int32_t line) override;
  void switchedOff(const std::string& code, const std::string& name) override;
  void textFileRead(const std::string& path, const std::string& content) override;
  void pageJudged(const std::string& path, const std::string& old,
                  const std::string& content) override;
  void variantEnded(const char* configPath, const char* templatePath, const LanguageTables& tables,
                    const TemplateTexts& templates) override;
  void stylesheetCompleted(const char* patchPath, const char* stylesheetPath,
                           const std::string& patch, const std::vector<std::string>& blocks,
                           const std::vector<bool>& appended) override;

 private:
  // A "+" line of the configuration: the name that it sets and where.
  struct SetLine {
    std::string code;  // its language
    std::string name;
    int32_t line;
  };
  struct TextFileRead {
    std::string path;
    std::string content;  // as it was read, before any conversion
  };
  struct PageJudged {
    std::string path;
    std::string old;      // what reading the file back gave before
    std::string content;  // what the run writes, or would write
  };

  // One finding: "varnok: warning: " + file, "(" + line + ")" when there is
  // one, ": " and the sentence. Counted unless it is `advice`.
  void warn(const std::string& file, int32_t line, const std::string& sentence,
            bool advice = false);

  std::ostream& err_;
  OutputFiles& output_;
  int32_t counted_ = 0;
  // Of the current variant:
  std::vector<SetLine> setLines_;               // in file order, the first of each name
  std::map<std::string, NameSet> switchedOff_;  // code -> names of its "-" lines
  std::vector<TextFileRead> textFiles_;         // in the order they were read
  std::vector<PageJudged> pages_;               // in the order they were judged
};

// The three bytes of the UTF-8 byte order mark.
extern const char kByteOrderMark[];

bool startsWithByteOrderMark(const std::string& text);

// The position of the first well-formed UTF-8 sequence of two to four bytes
// at or after `from` (overlong forms, surrogates and code points beyond
// U+10FFFF are not well-formed), or npos.
std::size_t findUtf8Sequence(const std::string& text, std::size_t from = 0);

// The 1-based number of the line of `text` that holds the byte at `position`.
int32_t lineOf(const std::string& text, std::size_t position);

// A block marker that expansion cannot pair: a begin marker without an end
// marker after it, or an end marker without a begin marker before it.
struct UnpairedMarker {
  std::string name;
  std::size_t position;
  bool begin;
};

// The unpaired block markers of `templateText`, in text order. Expansion
// pairs a name's first begin marker with its first end marker, again and
// again; so does this: a begin marker left over, or an end marker that comes
// before the first begin marker left, is unpaired.
std::vector<UnpairedMarker> unpairedBlockMarkers(const std::string& templateText);

// The position in `content` of the first line that reads back other than it
// was written, because it ends in a blank, a tab or a carriage return, begins
// with a tab, a carriage return, or is a last line without its line feed; npos
// when `content` reads back unchanged.
std::size_t findUnstableLine(const std::string& content);

// True when `text` holds nothing but blanks, tabs, carriage returns and line
// feeds.
bool isBlank(const std::string& text);

// The position of the first "/*" in `block` that has no "*/" after it, or
// npos.
std::size_t findUnclosedComment(const std::string& block);
