#include "run/findings.h"

#include <algorithm>
#include <charconv>
#include <initializer_list>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "generator.h"
#include "page_syntax.h"
#include "platform/platform.h"
#include "stylesheet/stylesheet_findings.h"
#include "template/block_findings.h"
#include "template/classification.h"
#include "template/name_findings.h"
#include "template/option_findings.h"
#include "template/template_findings.h"
#include "text/charset_declaration.h"
#include "text/string_utils.h"

namespace {

const char kWindows1250Sentence[] =
    "holds a Windows-1250 byte from 80 to 9F (its quotation marks and dashes), which is copied "
    "into the page, where ISO 8859-2 shows it as a control character";

}  // namespace

// What the findings of an ended variant read: what the pipeline had when it
// ended. Only the templates of the languages that get a page are looked at:
// the codes of the tables. What is read of each template, its markers and
// the lines of its positions, is found once for all the findings that ask
// (TemplateFindings).
struct FindingsReport::Variant {
  const char* configPath;
  const char* templatePath;
  const LanguageTables& tables;
  const TemplateTexts& templates;
  const EntrySources& sources;
  mutable std::map<std::string, TemplateFindings> found = {};  // code -> its template's

  std::string templatePathOf(const std::string& code) const {
    return Generator::pathWithSuffix(templatePath, code.c_str());
  }
  const std::string& templateOf(const std::string& code) const { return templates.at(code); }
  TemplateFindings& findingsOf(const std::string& code) const {
    auto at = found.find(code);
    if (at == found.end()) at = found.emplace(code, TemplateFindings(templateOf(code))).first;
    return at->second;
  }
};

// Prints the findings said so far when a step that says findings ends, also
// when it ends by an exception: they are printed as they would have been
// one by one, before the error.
class FindingsReport::PrintAtEnd {
 public:
  explicit PrintAtEnd(FindingsReport& report) : report_(report) {}
  ~PrintAtEnd() { report_.printSaid(); }
  PrintAtEnd(const PrintAtEnd&) = delete;
  PrintAtEnd& operator=(const PrintAtEnd&) = delete;

 private:
  FindingsReport& report_;
};

FindingsReport::FindingsReport(std::ostream& err, bool utf8, bool holdStalePages)
    : err_(err), utf8_(utf8), holdStalePages_(holdStalePages) {}

FindingsReport::~FindingsReport() {
  // The pipeline leaves every variant it read (variantLeft); this is the
  // last guard of the thread.
  joinBeside();
}

void FindingsReport::warn(std::string_view file, int32_t line, const std::string& sentence,
                          bool counts) {
  // Braces alone would pick this overload again: a string is closer to a
  // string than to a list of views.
  const std::string_view whole = sentence;
  warn(file, line, std::initializer_list<std::string_view>{whole}, counts);
}

thread_local FindingsReport::Sink* FindingsReport::besideSink_ = nullptr;

void FindingsReport::warn(std::string_view file, int32_t line,
                          std::initializer_list<std::string_view> sentence, bool counts) {
  Sink& sink = besideSink_ != nullptr ? *besideSink_ : main_;
  std::string& text = sink.warning;
  text.assign(file);
  if (line > 0) {
    // As Generator::numberText, without formatting through the C library.
    char digits[16];
    const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, line);
    text += '(';
    text.append(digits, end.ptr);
    text += ')';
  }
  text += ": ";
  for (const std::string_view part : sentence) text += part;
  // A site may have a finding for each of many thousand names: they are
  // said into main_ and printed many at a time, each write whole lines of a
  // bounded size, rather than a write each on the unbuffered error stream.
  Messages(sink.saying, sink.saying, false).say(MessageKind::Warning, text);
  if (counts) ++sink.counted;
  if (&sink == &main_ && main_.said.text.size() >= kPrintedAtOnce) printSaid();
}

void FindingsReport::printSaid() {
  if (main_.said.text.empty()) return;
  err_ << main_.said.text;
  main_.said.text.clear();
}

std::streamsize FindingsReport::Said::xsputn(const char* bytes, std::streamsize count) {
  text.append(bytes, static_cast<std::size_t>(count));
  return count;
}

FindingsReport::Said::int_type FindingsReport::Said::overflow(int_type c) {
  if (!traits_type::eq_int_type(c, traits_type::eof())) text += traits_type::to_char_type(c);
  return traits_type::not_eof(c);
}

void FindingsReport::variantBegins() {
  configurationEncodings_ = LineEncodings();
  switchedOff_.clear();
  indexes_.clear();
  unfilledEntries_.clear();
  textFilePaths_.clear();
  textFiles_.clear();
  unstablePages_.clear();
  undeclaredCharsets_.clear();
  eightBitPages_.clear();
  decided_.clear();
  outputDir_.clear();
  rulesFound_.clear();
  ruleStylesheet_.clear();
}

void FindingsReport::outputDirectory(const char* outputDir) {
  outputDir_ = outputDir;
}

void FindingsReport::configurationLine(int32_t number, const std::string& line) {
  configurationEncodings_.lineRead(number, line);
}

void FindingsReport::switchedOff(const std::string& code, const std::string& name) {
  switchedOff_[code].insert(name);
}

void FindingsReport::templatesIndexed(const LanguageTables& tables, TemplateIndexes& indexes) {
  indexes_ = std::move(indexes);
  // Known before the text files are read, whose warnings they decide.
  unfilledEntries_ = unfilledLanguageEntries(tables, indexes_);
}

void FindingsReport::textFileRead(const std::string& path, const std::string& content,
                                  bool takenAsUtf8) {
  // A text file read for several languages is one file, read before any
  // page of the variant is written: each reading gives what the first gives,
  // and only a file with a finding is kept, once.
  const TextEncodings encodings = textFileEncodings(content, takenAsUtf8);
  if (!encodings.byteOrderMark && encodings.unconvertedUtf8Line == 0 &&
      encodings.windows1250Line == 0) {
    return;
  }
  if (textFilePaths_.insert(path).second) textFiles_.push_back({path, encodings});
}

bool FindingsReport::textFileMissing(const std::string& code, const std::string& name,
                                     PlaceholderKind kind) {
  // The files of an unfilled language entry are looked for only because its
  // own template gives it no form; its finding says so.
  if (kind == KindAbsent) {
    for (const UnfilledLanguageEntry& entry : unfilledEntries_) {
      if (entry.name == name) return true;
    }
  }
  const TemplateIndex* index = indexOf(code);
  if (index != nullptr && fillsMarkerOfPage(*index, name, kind)) ++main_.counted;
  return false;
}

void FindingsReport::pageJudged(const char* path, const std::string& content,
                                std::size_t unstableLine) {
  if (unstableLine != std::string::npos) {
    unstablePages_.push_back({path, lineOf(content, unstableLine)});
  }
}

void FindingsReport::pageDeclaresNoCharset(const std::string& code) {
  undeclaredCharsets_.push_back(code);
}

void FindingsReport::pageHoldsEightBitText(const std::string& code) {
  eightBitPages_.insert(code);
}

void FindingsReport::templateDecided(const std::string& code, DecidedEncoding encoding) {
  decided_[code] = encoding;
}

void FindingsReport::variantRead(const char* configPath, const char* templatePath,
                                 const LanguageTables& tables, const TemplateTexts& templates,
                                 const EntrySources& sources) {
  // What is read here stays as it is while the pages are written: the
  // variant's tables, templates and sources, and what the notes heard of
  // them; the pages' notes go to other members.
  auto beside = std::make_unique<Beside>();
  Beside* const at = beside.get();
  at->variant =
      std::make_unique<Variant>(Variant{configPath, templatePath, tables, templates, sources});
  try {
    at->thread = std::thread([this, at] {
      besideSink_ = &at->sink;
      try {
        reportWhatWasRead(*at->variant);
      } catch (...) {
        at->error = std::current_exception();
      }
      besideSink_ = nullptr;
    });
  } catch (const std::system_error&) {
    // Without a thread they are looked for when the variant ends.
    return;
  }
  beside_ = std::move(beside);
}

void FindingsReport::joinBeside() {
  if (beside_ != nullptr && beside_->thread.joinable()) beside_->thread.join();
}

void FindingsReport::variantLeft() {
  joinBeside();
  beside_.reset();
}

void FindingsReport::reportWhatWasRead(const Variant& variant) {
  reportUnusedNames(variant);
  reportUnpairedMarkers(variant);
  reportPrefixShadows(variant);
  reportUnmatchedOptionValues(variant);
  reportEncodings(variant);
  reportUnfilledLanguageEntries(variant);
}

void FindingsReport::variantEnded(const char* configPath, const char* templatePath,
                                  const LanguageTables& tables, const TemplateTexts& templates,
                                  const EntrySources& sources) {
  const PrintAtEnd print(*this);
  const Variant variant{configPath, templatePath, tables, templates, sources};
  reportMissingTemplates(variant);
  // The stale pages are looked for first, since their language entries are
  // no finding of their own, and reported last.
  const std::vector<StalePage> stale = stalePagesOf(variant);
  // What the thread beside found of the templates serves the rest.
  std::unique_ptr<Beside> beside;
  if (beside_ != nullptr) {
    joinBeside();
    beside = std::move(beside_);
    variant.found = std::move(beside->variant->found);
  }
  reportUnsetNames(variant, stale);
  if (beside != nullptr) {
    // Said where they come, with their count, and their error after them.
    main_.said.text += beside->sink.said.text;
    main_.counted += beside->sink.counted;
    if (beside->error) std::rethrow_exception(beside->error);
    if (main_.said.text.size() >= kPrintedAtOnce) printSaid();
  } else {
    reportWhatWasRead(variant);
  }
  reportUnstablePages();
  reportCharsets(variant);
  reportStalePages(variant, stale);
  // The indexes read the variant's templates, which end with it.
  indexes_.clear();
}

const TemplateIndex* FindingsReport::indexOf(const std::string& code) const {
  // The reader indexes the template of every language it makes a table for.
  const auto found = indexes_.find(code);
  return found == indexes_.end() ? nullptr : found->second.get();
}

void FindingsReport::reportMissingTemplates(const Variant& variant) {
  // Templates that were not there: under -ignorefultxt they give empty pages.
  for (const auto& entry : variant.tables) {
    const std::string path = variant.templatePathOf(entry.first);
    if (variant.templateOf(entry.first).empty() && !platform::pathFileExists(path.c_str())) {
      warn(path, 0, "template not found; its page is empty");
    }
  }
}

std::vector<StalePage> FindingsReport::stalePagesOf(const Variant& variant) {
  return stalePages_.variantEnded(outputDir_, variant.configPath, variant.tables,
                                  variant.templates);
}

void FindingsReport::reportUnsetNames(const Variant& variant, const std::vector<StalePage>& stale) {
  // Names a template uses that nothing sets: expansion removes them.
  std::set<std::string> staleCodes;
  for (const StalePage& page : stale) staleCodes.insert(page.code);
  static const NameSet none;
  for (const auto& [code, table] : variant.tables) {
    const TemplateIndex* index = indexOf(code);
    if (index == nullptr) continue;
    const auto off = switchedOff_.find(code);
    TemplateFindings& found = variant.findingsOf(code);
    const std::string path = variant.templatePathOf(code);
    for (const UnsetName& unset :
         unsetNames(*index, table, off == switchedOff_.end() ? none : off->second, staleCodes)) {
      warn(path, found.lineOf(unset.position),
           {"$", unset.name, " is used but not set in ", variant.configPath,
            ", so it is left out of the page"});
    }
  }
}

void FindingsReport::reportUnusedNames(const Variant& variant) {
  // Names set that their template never uses.
  for (const UnusedName& unused : unusedSetNames(variant.sources, indexes_)) {
    warn(variant.configPath, unused.line,
         "+" + unused.name + " is set but " + variant.templatePathOf(unused.code) +
             " does not use it");
  }
}

void FindingsReport::reportUnpairedMarkers(const Variant& variant) {
  for (const auto& entry : variant.tables) {
    const std::string& code = entry.first;
    TemplateFindings& found = variant.findingsOf(code);
    const std::vector<UnpairedMarker> unpaired = unpairedBlockMarkers(found.markers());
    if (unpaired.empty()) continue;
    const std::string path = variant.templatePathOf(code);
    // The markers in parts, as syntax::beginMarker and syntax::endMarker
    // write them.
    const std::string_view open = syntax::kMarkerOpen, dollar(&syntax::kDollar, 1);
    for (const UnpairedMarker& marker : unpaired) {
      const std::string_view name = marker.name;
      const std::string_view own = marker.begin ? syntax::kBeginClose : syntax::kEndClose;
      const std::string_view other = marker.begin ? syntax::kEndClose : syntax::kBeginClose;
      warn(path, found.lineOf(marker.position),
           {open, dollar, name, own, " has no ", open, dollar, name, other,
            marker.begin ? " after it, so the block is not filled"
                         : " before it, so the block is not filled"});
    }
  }
}

void FindingsReport::reportPrefixShadows(const Variant& variant) {
  // Set names whose dollar form expansion also replaces at the start of a
  // longer one.
  for (const auto& [code, table] : variant.tables) {
    const TemplateIndex* index = indexOf(code);
    if (index == nullptr) continue;
    TemplateFindings& found = variant.findingsOf(code);
    for (const PrefixShadow& shadow : findPrefixShadows(*index, table, found.markers())) {
      warn(variant.templatePathOf(code), found.lineOf(shadow.position),
           "$" + shadow.run + " begins with $" + shadow.name + ", which is set, so $" + shadow.run +
               " becomes the value of " + shadow.name + " followed by '" +
               shadow.run.substr(shadow.name.size()) + "'");
    }
  }
}

void FindingsReport::reportUnmatchedOptionValues(const Variant& variant) {
  // IndexKihagy values that no kept block offers.
  for (const auto& [code, table] : variant.tables) {
    const auto list = table.find(syntax::kOptionListName);
    if (list == table.end() || list->second.origin != OriginConfigured) continue;
    const ConfigLine* set = variant.sources.lineOf(code, syntax::kOptionListName);
    const int32_t line = set != nullptr ? set->number : 0;
    const std::string templatePathText = variant.templatePathOf(code);
    TemplateFindings& found = variant.findingsOf(code);
    for (const std::string& value :
         unmatchedOptionValues(list->second.text, table, found.text(), found.markers())) {
      const std::string element = syntax::optionText(value);
      warn(variant.configPath, line,
           std::string(syntax::kOptionListName) + " lists '" + value + "', but no line of a kept " +
               "block of " + templatePathText + " begins with " + element +
               ", so it leaves nothing out");
    }
  }
}

void FindingsReport::reportEncodings(const Variant& variant) {
  // A run that writes UTF-8 takes every input as it was saved.
  if (utf8_) return;
  // Byte order marks, then UTF-8 that stays as it is, then Windows-1250; of
  // the configuration, the templates and the text files in turn. The reader
  // drops the configuration's mark, and the conversion a text file's: only
  // the marks that reach a page are reported.
  const char* configPath = variant.configPath;
  std::vector<std::pair<std::string, TextEncodings>> templates;
  for (const auto& entry : variant.tables) {
    templates.emplace_back(variant.templatePathOf(entry.first),
                           templateEncodings(variant.templateOf(entry.first)));
  }
  for (const auto& [path, encodings] : templates) {
    if (encodings.byteOrderMark) {
      warn(path, 0,
           "begins with a UTF-8 byte order mark, which makes browsers read the page as UTF-8");
    }
  }
  for (const TextFileRead& file : textFiles_) {
    if (file.encodings.byteOrderMark) {
      warn(file.path, 0, "begins with a UTF-8 byte order mark, which is copied into the page");
    }
  }
  if (int32_t line = configurationEncodings_.unconvertedUtf8Line) {
    warn(configPath, line,
         "holds UTF-8 that stays unconverted, since the line is not taken as UTF-8");
  }
  for (const auto& [path, encodings] : templates) {
    if (int32_t line = encodings.unconvertedUtf8Line) {
      warn(path, line, "holds UTF-8, which is copied into the page unconverted");
    }
  }
  for (const TextFileRead& file : textFiles_) {
    if (int32_t line = file.encodings.unconvertedUtf8Line) {
      warn(file.path, line,
           "holds UTF-8 that stays unconverted, since the file is not taken as UTF-8");
    }
  }
  if (int32_t line = configurationEncodings_.windows1250Line) {
    warn(configPath, line, kWindows1250Sentence);
  }
  for (const auto& [path, encodings] : templates) {
    if (int32_t line = encodings.windows1250Line) warn(path, line, kWindows1250Sentence);
  }
  for (const TextFileRead& file : textFiles_) {
    if (int32_t line = file.encodings.windows1250Line) warn(file.path, line, kWindows1250Sentence);
  }
}

void FindingsReport::reportUnfilledLanguageEntries(const Variant& variant) {
  for (const UnfilledLanguageEntry& entry : unfilledEntries_) {
    warn(variant.templatePathOf(entry.code), 0,
         "holds no form of " + entry.name + ", so " + entry.name +
             " is not filled in the other pages and its text is looked for in files; write its "
             "block here too, with this language as plain text between the markers");
  }
}

void FindingsReport::reportUnstablePages() {
  for (const UnstablePage& page : unstablePages_) {
    warn(page.path, page.line,
         "this line does not read back as written (a blank or a tab at its end, a tab at its "
         "start, or no line feed after it), so the page is rewritten on every run");
  }
}

void FindingsReport::reportCharsets(const Variant& variant) {
  for (const std::string& code : undeclaredCharsets_) {
    warn(variant.templatePathOf(code), 0,
         "declares no charset, so a server's default decides how visitors read its page");
  }
  for (const auto& entry : variant.tables) {
    const std::string& code = entry.first;
    if (!declaresUtf8(variant.templateOf(code))) continue;
    const auto decided = decided_.find(code);
    if (utf8_ && decided != decided_.end() && decided->second != DecidedUtf8) {
      warn(variant.templatePathOf(code), 0,
           std::string("declares utf-8 but is not UTF-8; it was read as ") +
               (decided->second == DecidedWindows1250 ? "Windows-1250" : "ISO 8859-2"));
    } else if (!utf8_ && eightBitPages_.count(code) != 0) {
      warn(variant.templatePathOf(code), 0,
           "declares utf-8, but its pages are written in ISO 8859-2: run with -utf8");
    }
  }
}

void FindingsReport::reportStalePages(const Variant& variant, const std::vector<StalePage>& stale) {
  if (holdStalePages_) return;
  for (const StalePage& page : stale) reportStalePage(page, variant.configPath);
}

void FindingsReport::reportHeldStalePages(const std::vector<std::string>& removed) {
  const PrintAtEnd print(*this);
  std::set<std::string> told(removed.begin(), removed.end());
  for (const StalePageSearch::Found& found : stalePages_.found()) {
    if (told.insert(found.page.path).second) {
      reportStalePage(found.page, found.configPath.c_str());
    }
  }
}

void FindingsReport::reportStalePage(const StalePage& page, const char* configPath) {
  warn(page.path, 0,
       std::string("no longer made by ") + configPath + "; the old page stays online");
}

void FindingsReport::ruleFound(std::size_t block, const std::string& stylesheet,
                               std::size_t position) {
  if (rulesFound_.empty()) ruleStylesheet_ = stylesheet;
  rulesFound_.push_back({block, position});
}

void FindingsReport::stylesheetCompleted(const char* patchPath, const char* stylesheetPath,
                                         const std::string& patch,
                                         const std::vector<std::string>& blocks,
                                         const std::vector<bool>& appended,
                                         const std::string& stylesheet) {
  const PrintAtEnd print(*this);
  for (const BlockFinding& block : blocksToAppend(patch, blocks, appended)) {
    warn(patchPath, block.line,
         {"the required block of '", block.selector, "' would be appended to ", stylesheetPath},
         false);
  }
  for (const BlockFinding& block : blocksEndingInComments(patch, blocks)) {
    warn(patchPath, block.line,
         {"the required block of '", block.selector,
          "' has a /* without */ before its closing }, so it ends inside the comment"});
  }
  for (const ShadowedBlock& shadow :
       blocksTakenFromShadows(patch, blocks, ruleStylesheet_, rulesFound_)) {
    const std::string& selector = shadow.block.selector;
    warn(patchPath, shadow.block.line,
         "the required block of '" + selector + "' is taken as present from " + stylesheetPath +
             "(" + Generator::numberText(shadow.stylesheetLine) + "), where '" + selector +
             "' stands inside " + (shadow.inComment ? "a comment" : "a longer selector") +
             ", so it is not appended");
  }
  if (int32_t line = unclosedBlockLine(stylesheet)) {
    warn(stylesheetPath, line,
         "a block opened here is never closed, so the blocks appended after it land inside it");
  }
  rulesFound_.clear();
  ruleStylesheet_.clear();
}
