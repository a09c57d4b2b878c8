// The findings of a run: what a variant would lose or garble, reported as
// "varnok: warning: " lines after the variant's pages (FindingsReport), and
// the tests behind them, on plain texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "output_files.h"
#include "tables.h"
#include "variant_notes.h"

// Collects the notes of each variant and prints its findings on `err` when it
// ends: templates missing (under -ignorefultxt), names its templates use but
// its configuration does not set, names set but used nowhere, unpaired block
// markers, set names whose dollar form also takes the start of a longer one,
// IndexKihagy values that no kept block offers, byte order marks, UTF-8 that
// stays unconverted, Windows-1250 punctuation, pages that would become empty,
// pages that never read back unchanged, and the pages of languages the
// variant no longer has; and of each stylesheet, the blocks that would be
// appended, blocks with a "/*" that has no "*/" before their closing "}", and
// blocks taken as present from a comment or a longer selector. A byte order
// mark before the configuration's first line is reported also when a line
// error ends the run. Reads the configuration again through `output`.
class FindingsReport : public VariantNotes {
 public:
  FindingsReport(std::ostream& err, OutputFiles& output) : err_(err), output_(output) {}

  void variantBegins() override;
  void outputDirectory(const char* outputDir) override;
  void configurationFailed(const char* configPath) override;
  void setLine(const std::string& code, const std::string& name, int32_t line) override;
  void switchedOff(const std::string& code, const std::string& name) override;
  void textFileRead(const std::string& path, const std::string& content) override;
  void pageJudged(const std::string& path, const std::string& old,
                  const std::string& content) override;
  void pageDeclaresNoCharset(const std::string& code) override;
  void variantEnded(const char* configPath, const char* templatePath, const LanguageTables& tables,
                    const TemplateTexts& templates) override;
  void ruleFound(std::size_t block, const std::string& stylesheet, std::size_t position) override;
  void stylesheetCompleted(const char* patchPath, const char* stylesheetPath,
                           const std::string& patch, const std::vector<std::string>& blocks,
                           const std::vector<bool>& appended) override;

  // How many of the findings printed so far in the run count: all but the
  // required blocks that would be appended, which is the run's own work.
  int32_t counted() const { return counted_; }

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

  // A rule search that accepted an occurrence of a block's selector.
  struct RuleFound {
    std::size_t block;
    std::size_t position;  // in ruleStylesheet_
  };

  // One finding: "varnok: warning: " + file, "(" + line + ")" when there is
  // one, ": " and the sentence. It counts unless `counts` is false.
  void warn(const std::string& file, int32_t line, const std::string& sentence, bool counts = true);

  std::ostream& err_;
  OutputFiles& output_;
  int32_t counted_ = 0;
  // Of the whole run: the pages made, as (language code folded, page name).
  std::set<std::pair<std::string, std::string>> madeThisRun_;
  // Of the current variant:
  std::vector<SetLine> setLines_;               // in file order, the first of each name
  std::map<std::string, NameSet> switchedOff_;  // code -> names of its "-" lines
  std::vector<TextFileRead> textFiles_;         // in the order they were read
  std::vector<PageJudged> pages_;               // in the order they were judged
  // The codes of the pages that declare no charset, in the order judged.
  std::vector<std::string> undeclaredCharsets_;
  std::string outputDir_;
  // Of the current stylesheet:
  std::vector<RuleFound> rulesFound_;
  std::string ruleStylesheet_;  // the stylesheet as read, where rulesFound_ point
};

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

// The position of the first byte from 80 to 9F (hex) at or after `from` that
// is no part of a well-formed UTF-8 sequence, or npos. Such a byte is
// Windows-1250 punctuation (its quotation marks and dashes), and a control
// character in ISO 8859-2.
std::size_t findWindows1250Byte(const std::string& text, std::size_t from = 0);

// The comments of a stylesheet, in text order: each from its "/*" up to the
// end of the first "*/" after it, or to the end of the text; [first, second).
using TextSpans = std::vector<std::pair<std::size_t, std::size_t>>;
TextSpans commentSpans(const std::string& stylesheet);
bool insideSpan(const TextSpans& spans, std::size_t position);

// True when the `length` bytes at `at` of `stylesheet` stand as a selector of
// their own: before them on their line, past blanks and tabs, nothing or a
// "," or "}"; after them, past blanks and tabs, the line's end, a "," or "{".
bool standsAsOwnSelector(const std::string& stylesheet, std::size_t at, std::size_t length);

// The first occurrence of `selector` in `stylesheet` that heads a rule of its
// own: outside comments, standing as its own selector, and followed by a "{"
// before the next "}"; npos when none does.
std::size_t findOwnRuleHead(const std::string& stylesheet, const std::string& selector);

// A configured name whose dollar form stands directly before a further name
// character, so that expansion replaces the start of a longer dollar form.
struct PrefixShadow {
  std::string name;
  std::size_t position;  // of the "$", the first such occurrence
  std::string run;       // all the name characters after that "$"
};

// The prefix shadows of the configured names of kind KindDollar of `table` in
// `templateText`, in text order. Where several names start a longer dollar
// form, only the one that expansion takes there, the shortest, shadows it. A
// name's own begin or end marker is left out where the template lacks the
// other one: it stands unpaired; and so is what a discovered block covers,
// which leaves the page.
std::vector<PrefixShadow> findPrefixShadows(const std::string& templateText,
                                            const PlaceholderTable& table);

// The values that the option list `optionList` names (split at blanks as the
// option filter splits it, each value once, in list order) whose option
// element ("<option value=\"" + value + "\">", A to Z in any case) begins no
// line that a kept block of `table` in `templateText` could hold. Read
// generously first, so that a value the page offers is never among them:
// every stretch from a kept name's first begin marker to its last end marker,
// and every configured text, counts as kept; a line counts as begun where
// only blanks, tabs and placeholder forms stand before it; an option element
// with a "$" before its ">" could be any. Each value that reading keeps is
// then confirmed: listed alone, it leaves the expanded page as it is.
std::vector<std::string> unmatchedOptionValues(const std::string& optionList,
                                               const PlaceholderTable& table,
                                               const std::string& templateText);
