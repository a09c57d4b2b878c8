#include "run/findings.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "config/config_lines.h"
#include "generator.h"
#include "page_syntax.h"
#include "platform/platform.h"
#include "program_error.h"
#include "stylesheet/rule_completion.h"
#include "template/classification.h"
#include "template/option_filter.h"
#include "text/encoding.h"
#include "text/string_utils.h"
#include "text/text_files.h"

namespace {

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence of two to four bytes at `at`,
// or 0.
std::size_t sequenceLength(const std::string& text, std::size_t at) {
  auto byte = [&](std::size_t k) {
    return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0;
  };
  const unsigned char lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return isContinuation(byte(1)) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return isContinuation(byte(1), low, high) && isContinuation(byte(2)) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return isContinuation(byte(1), low, high) && isContinuation(byte(2)) && isContinuation(byte(3))
               ? 4
               : 0;
  }
  return 0;
}

// Every block marker of `templateText` with the given `suffix` (the close of
// a begin or an end marker): name -> positions in text order.
std::map<std::string, std::vector<std::size_t>> blockMarkers(const std::string& templateText,
                                                             std::string_view suffix) {
  static const std::string opening = std::string(syntax::kMarkerOpen) + syntax::kDollar;
  std::map<std::string, std::vector<std::size_t>> markers;
  for (std::size_t at = templateText.find(suffix); at != std::string::npos;
       at = templateText.find(suffix, at + 1)) {
    // The name runs back from the suffix over name characters to the "$".
    std::size_t nameStart = at;
    while (nameStart > 0 && syntax::isNameCharacter(templateText[nameStart - 1])) {
      --nameStart;
    }
    if (nameStart == at || nameStart < opening.size() ||
        templateText.compare(nameStart - opening.size(), opening.size(), opening) != 0) {
      continue;
    }
    markers[templateText.substr(nameStart, at - nameStart)].push_back(nameStart - opening.size());
  }
  return markers;
}

}  // namespace

std::size_t findUtf8Sequence(const std::string& text, std::size_t from) {
  for (std::size_t at = from; at < text.size(); ++at) {
    if (sequenceLength(text, at) != 0) return at;
  }
  return std::string::npos;
}

int32_t lineOf(const std::string& text, std::size_t position) {
  const std::size_t end = std::min(position, text.size());
  return 1 + static_cast<int32_t>(std::count(text.begin(), text.begin() + end, '\n'));
}

std::vector<UnpairedMarker> unpairedBlockMarkers(const std::string& templateText) {
  const auto begins = blockMarkers(templateText, syntax::kBeginClose);
  const auto ends = blockMarkers(templateText, syntax::kEndClose);
  std::set<std::string> names;
  for (const auto& entry : begins) names.insert(entry.first);
  for (const auto& entry : ends) names.insert(entry.first);

  std::vector<UnpairedMarker> unpaired;
  static const std::vector<std::size_t> none;
  for (const std::string& name : names) {
    const auto foundBegins = begins.find(name);
    const auto foundEnds = ends.find(name);
    const auto& b = foundBegins == begins.end() ? none : foundBegins->second;
    const auto& e = foundEnds == ends.end() ? none : foundEnds->second;
    std::size_t i = 0, k = 0;
    while (i < b.size() && k < e.size()) {
      if (e[k] < b[i]) {
        unpaired.push_back({name, e[k++], false});
      } else {
        ++i;
        ++k;
      }
    }
    for (; i < b.size(); ++i) unpaired.push_back({name, b[i], true});
    for (; k < e.size(); ++k) unpaired.push_back({name, e[k], false});
  }
  std::sort(unpaired.begin(), unpaired.end(), [](const UnpairedMarker& x, const UnpairedMarker& y) {
    return x.position < y.position;
  });
  return unpaired;
}

std::size_t findUnstableLine(const std::string& content) {
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t lineFeed = content.find('\n', start);
    if (lineFeed == std::string::npos) return start;
    const std::string line = content.substr(start, lineFeed - start);
    if (lineAsRead(line) != line) return start;
    start = lineFeed + 1;
  }
  return std::string::npos;
}

bool isBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::size_t findUnclosedComment(const std::string& block) {
  for (std::size_t open = block.find("/*"); open != std::string::npos;) {
    std::size_t close = block.find("*/", open + 2);
    if (close == std::string::npos) return open;
    open = block.find("/*", close + 2);
  }
  return std::string::npos;
}

std::size_t findWindows1250Byte(const std::string& text, std::size_t from) {
  for (std::size_t at = from; at < text.size();) {
    if (const std::size_t length = sequenceLength(text, at)) {
      at += length;
      continue;
    }
    const unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80 && byte <= 0x9F) return at;
    ++at;
  }
  return std::string::npos;
}

TextSpans commentSpans(const std::string& stylesheet) {
  TextSpans spans;
  for (std::size_t open = stylesheet.find("/*"); open != std::string::npos;) {
    const std::size_t close = stylesheet.find("*/", open + 2);
    if (close == std::string::npos) {
      spans.emplace_back(open, stylesheet.size());
      break;
    }
    spans.emplace_back(open, close + 2);
    open = stylesheet.find("/*", close + 2);
  }
  return spans;
}

bool insideSpan(const TextSpans& spans, std::size_t position) {
  // The first span that ends after the position is the only one that may
  // hold it: spans do not overlap.
  auto span = std::upper_bound(
      spans.begin(), spans.end(), position,
      [](std::size_t at, const std::pair<std::size_t, std::size_t>& s) { return at < s.second; });
  return span != spans.end() && span->first <= position;
}

bool standsAsOwnSelector(const std::string& stylesheet, std::size_t at, std::size_t length) {
  std::size_t before = at;
  while (before > 0 && (stylesheet[before - 1] == ' ' || stylesheet[before - 1] == '\t')) --before;
  if (before > 0 &&
      std::string_view("\n,}").find(stylesheet[before - 1]) == std::string_view::npos) {
    return false;
  }
  std::size_t after = std::min(at + length, stylesheet.size());
  while (after < stylesheet.size() && (stylesheet[after] == ' ' || stylesheet[after] == '\t')) {
    ++after;
  }
  return after == stylesheet.size() ||
         std::string_view("\n,{").find(stylesheet[after]) != std::string_view::npos;
}

std::size_t findOwnRuleHead(const std::string& stylesheet, const std::string& selector) {
  const TextSpans comments = commentSpans(stylesheet);
  // Every occurrence, overlapping ones too, is a candidate.
  return findRuleHead(stylesheet, selector, 1, [&](std::size_t at) {
    return !insideSpan(comments, at) && standsAsOwnSelector(stylesheet, at, selector.size());
  });
}

std::vector<PrefixShadow> findPrefixShadows(const std::string& templateText,
                                            const PlaceholderTable& table) {
  // Each "$" is followed by a run of name characters. Of the names that
  // expansion replaces wherever their dollar form stands, the shortest that
  // is a proper start of the run, the first in key order, takes it. Only the
  // lengths that some such name has are tried.
  std::unordered_set<std::string_view> replaced, wanted;
  std::vector<std::size_t> lengths;
  for (const auto& [name, value] : table) {
    if (name.empty() || value.kind != KindDollar || name == syntax::kOptionListName) continue;
    replaced.insert(name);
    if (value.origin == OriginConfigured) wanted.insert(name);
    lengths.push_back(name.size());
  }
  std::sort(lengths.begin(), lengths.end());
  lengths.erase(std::unique(lengths.begin(), lengths.end()), lengths.end());

  // What a discovered block covers is removed from the page, garbled or not.
  const auto begins = blockMarkers(templateText, syntax::kBeginClose);
  const auto ends = blockMarkers(templateText, syntax::kEndClose);
  TextSpans removed;
  for (const auto& [name, value] : table) {
    if (value.origin != OriginDiscovered ||
        (value.kind != KindBlockWithMarker && value.kind != KindBlock)) {
      continue;
    }
    const auto begin = begins.find(name);
    const auto end = ends.find(name);
    if (begin == begins.end() || end == ends.end()) continue;
    // As expansion pairs them: the first begin marker with the first end
    // marker, until an end marker comes first; what a removal covers goes.
    std::size_t b = 0, e = 0;
    const std::vector<std::size_t>& bs = begin->second;
    const std::vector<std::size_t>& es = end->second;
    while (b < bs.size() && e < es.size() && bs[b] <= es[e]) {
      const std::size_t stop = es[e] + name.size() + syntax::kEndMarkerExtra;
      removed.emplace_back(bs[b], stop);
      while (b < bs.size() && bs[b] < stop) ++b;
      while (e < es.size() && es[e] < stop) ++e;
    }
  }
  std::sort(removed.begin(), removed.end());
  auto isRemoved = [&](std::size_t at) {
    for (const auto& span : removed) {
      if (span.first > at) break;
      if (at < span.second) return true;
    }
    return false;
  };
  std::unordered_map<std::string_view, bool> paired;  // whether a name's block markers both occur
  std::vector<PrefixShadow> shadows;
  const std::string_view text = templateText;
  for (std::size_t dollar = text.find(syntax::kDollar);
       dollar != std::string_view::npos && !wanted.empty();
       dollar = text.find(syntax::kDollar, dollar + 1)) {
    std::size_t stop = dollar + 1;
    while (stop < text.size() && syntax::isNameCharacter(text[stop])) ++stop;
    const std::string_view run = text.substr(dollar + 1, stop - dollar - 1);
    for (std::size_t length : lengths) {
      if (length >= run.size()) break;
      const std::string_view name = run.substr(0, length);
      if (replaced.count(name) == 0) continue;
      // A name's own begin or end marker, where this template lacks the
      // other one, stands unpaired, which is a finding of its own. (A
      // language entry is classified against its own language's template,
      // so its markers may pair here and still be taken apart.)
      const std::string_view rest = run.substr(length);
      const bool ownMarker = (rest == syntax::kBeginWord || rest == syntax::kEndWord) &&
                             dollar >= syntax::kMarkerOpen.size() &&
                             text.substr(dollar - syntax::kMarkerOpen.size(),
                                         syntax::kMarkerOpen.size()) == syntax::kMarkerOpen &&
                             text.substr(stop, syntax::kMarkerClose.size()) == syntax::kMarkerClose;
      bool unpaired = false;
      if (ownMarker) {
        auto known = paired.find(name);
        if (known == paired.end()) {
          const std::string own(name);
          known =
              paired
                  .emplace(name, templateText.find(syntax::beginMarker(own)) != std::string::npos &&
                                     templateText.find(syntax::endMarker(own)) != std::string::npos)
                  .first;
        }
        unpaired = !known->second;
      }
      const auto found = wanted.find(name);
      if (!unpaired && found != wanted.end() && !isRemoved(dollar)) {
        shadows.push_back({std::string(name), dollar, std::string(run)});
        wanted.erase(found);
      }
      break;
    }
  }
  return shadows;
}

namespace {

// True when `text` holds `lowerCase` at `at`, the letters A to Z in any case.
bool holdsFolded(std::string_view text, std::size_t at, std::string_view lowerCase) {
  if (at > text.size() || text.size() - at < lowerCase.size()) return false;
  for (std::size_t i = 0; i < lowerCase.size(); ++i) {
    if (syntax::foldedOptionByte(text[at + i]) != syntax::foldedOptionByte(lowerCase[i]))
      return false;
  }
  return true;
}

// True when the byte at `at` could begin a line of a block text once the
// placeholders are expanded: before it on its line stand only blanks, tabs,
// dollar forms and markers, each of which may become nothing; the start of
// `text` begins a line too.
bool couldBeginLine(std::string_view text, std::size_t at) {
  static const std::string_view open = syntax::kMarkerOpen;
  static const std::string_view close = syntax::kMarkerClose;
  while (at > 0) {
    const char before = text[at - 1];
    if (before == '\n') return true;
    if (before == ' ' || before == '\t') {
      --at;
      continue;
    }
    // A marker: "<!-- $" + name characters + " -->".
    std::size_t end = at;
    if (before == '>') {
      if (end < close.size() || text.substr(end - close.size(), close.size()) != close)
        return false;
      end -= close.size();
    }
    std::size_t start = end;
    while (start > 0 && syntax::isNameCharacter(text[start - 1])) --start;
    if (start == 0 || text[start - 1] != syntax::kDollar) return false;
    start -= 1;
    if (before == '>') {
      if (start < open.size() || text.substr(start - open.size(), open.size()) != open)
        return false;
      start -= open.size();
    } else if (start == end - 1) {
      return false;  // a "$" without a name is no placeholder
    }
    at = start;
  }
  return true;
}

// Adds to `matched` each value whose option element, of `elements`, could
// begin a line of `text`; all of them where an option element holds a "$"
// before its ">" on its line.
void matchOptionLines(std::string_view text, const OptionValues& elements,
                      std::vector<bool>& matched) {
  static const std::string_view element = "<option";
  // Where the scan from the last element stopped: at its ">", the line's end
  // or a "$"; a later element before that place stops there too.
  std::size_t stop = 0;
  for (std::size_t at = text.find('<'); at != std::string_view::npos; at = text.find('<', at + 1)) {
    if (!holdsFolded(text, at, element) || !couldBeginLine(text, at)) continue;
    if (stop <= at) {
      stop = at;
      while (stop < text.size() && text[stop] != '>' && text[stop] != '\n' &&
             text[stop] != syntax::kDollar) {
        ++stop;
      }
    }
    if (stop < text.size() && text[stop] == syntax::kDollar) {
      matched.assign(elements.size(), true);
      return;
    }
    elements.forEachMatch(text.substr(at), [&](std::size_t index) { matched[index] = true; });
  }
}

}  // namespace

std::vector<std::string> unmatchedOptionValues(const std::string& optionList,
                                               const PlaceholderTable& table,
                                               const std::string& templateText) {
  std::vector<std::string> values;
  std::unordered_set<std::string> seen;
  for (const std::string& value : OptionValues::listed(optionList)) {
    if (seen.insert(value).second) values.push_back(value);
  }
  const OptionValues elements(values);
  std::vector<bool> matched(values.size(), false);

  // The configured texts; one that brings block markers along may make a
  // block of any stretch, so then the whole template counts as kept.
  bool everywhere = false;
  for (const auto& [name, value] : table) {
    if (value.origin != OriginConfigured || name == syntax::kOptionListName) continue;
    matchOptionLines(value.text, elements, matched);
    if (value.text.find(syntax::kBeginClose) != std::string::npos ||
        value.text.find(syntax::kEndClose) != std::string::npos) {
      everywhere = true;
    }
  }
  if (everywhere) {
    matchOptionLines(templateText, elements, matched);
  } else {
    // The block markers of the template, found in one pass each.
    const auto begins = blockMarkers(templateText, syntax::kBeginClose);
    const auto ends = blockMarkers(templateText, syntax::kEndClose);
    TextSpans kept;
    for (const auto& [name, value] : table) {
      if (value.origin != OriginConfigured ||
          (value.kind != KindBlockWithMarker && value.kind != KindBlock)) {
        continue;
      }
      const auto begin = begins.find(name);
      const auto end = ends.find(name);
      if (begin == begins.end() || end == ends.end()) continue;
      const std::size_t first = begin->second.front() + name.size() + syntax::kBeginMarkerExtra;
      const std::size_t last = end->second.back();
      if (last < first) continue;
      kept.emplace_back(first, last);
    }
    std::sort(kept.begin(), kept.end());
    const std::string_view text = templateText;
    for (std::size_t i = 0; i < kept.size();) {
      std::size_t end = kept[i].second, k = i + 1;
      for (; k < kept.size() && kept[k].first <= end; ++k) end = std::max(end, kept[k].second);
      matchOptionLines(text.substr(kept[i].first, end - kept[i].first), elements, matched);
      i = k;
    }
  }

  // The reading above never misses an offered value, but it may keep one
  // that a block brings to a line's start in a way it does not follow (a
  // removed block before it, a text that closes a block): each value it
  // keeps is confirmed by expanding the page with the value listed alone and
  // with none listed.
  std::vector<std::string> unmatched;
  PlaceholderTable probe;
  std::string unfiltered;
  auto expandListing = [&](const std::string& list, std::string& page) {
    probe.insert_or_assign(syntax::kOptionListName,
                           PlaceholderValue(list, KindAbsent, OriginConfigured));
    page = templateText;
    try {
      Generator::expandTemplate(probe, page, "");
    } catch (const ExpansionLimitError&) {
      return false;  // the run reports that limit itself
    }
    return true;
  };
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!matched[i] && !values[i].empty()) candidates.push_back(i);
  }
  if (candidates.empty()) return unmatched;
  probe = table;
  if (!expandListing("", unfiltered)) return {};
  // Values are confirmed in groups: a group whose listing leaves the page as
  // it is has no value that drops a line, and only a group that changes the
  // page is split, down to the one value that does. So a long list of values
  // that all drop nothing costs one expansion, not one a value.
  const std::function<void(std::size_t, std::size_t)> confirm = [&](std::size_t from,
                                                                    std::size_t to) {
    std::string list;
    for (std::size_t k = from; k < to; ++k) list += (k == from ? "" : " ") + values[candidates[k]];
    std::string page;
    if (!expandListing(list, page)) return;
    if (page == unfiltered) {
      for (std::size_t k = from; k < to; ++k) unmatched.push_back(values[candidates[k]]);
      return;
    }
    if (to - from == 1) return;
    const std::size_t middle = from + (to - from) / 2;
    confirm(from, middle);
    confirm(middle, to);
  };
  confirm(0, candidates.size());
  return unmatched;
}

namespace {

// Sets the position of each name's first dollar form in `text` in `names`
// (name -> position; npos stays where there is none), in one pass over the
// text's "$": the dollar form of a name of name characters stands where a
// "$" is followed by a run of name characters that begins with the name.
void firstDollarForms(const std::string& text,
                      std::vector<std::pair<std::size_t, std::string>>& names) {
  std::unordered_map<std::string_view, std::size_t> waiting;  // name -> its index in `names`
  std::map<std::size_t, int> lengths;                         // name length -> names waiting
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i].second;
    if (name.find_first_not_of(syntax::kNameCharacters) != std::string::npos) {
      names[i].first = text.find(syntax::dollarForm(name));
    } else if (waiting.emplace(name, i).second) {
      ++lengths[name.size()];
    }
  }
  const char* bytes = text.data();
  for (std::size_t at = text.find(syntax::kDollar); at != std::string::npos && !waiting.empty();
       at = text.find(syntax::kDollar, at + 1)) {
    std::size_t stop = at + 1;
    while (stop < text.size() && syntax::isNameCharacter(bytes[stop])) ++stop;
    for (auto length = lengths.begin();
         length != lengths.end() && length->first <= stop - at - 1;) {
      const auto found = waiting.find(std::string_view(bytes + at + 1, length->first));
      if (found == waiting.end()) {
        ++length;
        continue;
      }
      names[found->second].first = at;
      waiting.erase(found);
      length = --length->second == 0 ? lengths.erase(length) : std::next(length);
    }
  }
}

// The line numbers of positions of one text asked in increasing order, each
// counted on from the last.
class LineCounter {
 public:
  explicit LineCounter(const std::string& text) : text_(text) {}
  int32_t lineOf(std::size_t position) {
    const std::size_t end = std::min(position, text_.size());
    if (end < counted_) return ::lineOf(text_, position);
    line_ +=
        static_cast<int32_t>(std::count(text_.begin() + static_cast<std::ptrdiff_t>(counted_),
                                        text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
    counted_ = end;
    return line_;
  }

 private:
  const std::string& text_;
  std::size_t counted_ = 0;
  int32_t line_ = 1;
};

// The line of the first UTF-8 sequence of `text` after a byte order mark at
// its start, or 0.
int32_t utf8Line(const std::string& text) {
  const std::size_t at = findUtf8Sequence(text, startsWithByteOrderMark(text) ? 3 : 0);
  return at == std::string::npos ? 0 : lineOf(text, at);
}

// The lines of the configuration that carry something, numbered as the
// reader counts them, with their blanks and tabs collapsed as the reader
// collapses them. Blank and comment lines reach no page and are left out.
std::vector<std::pair<int32_t, std::string>> carryingConfigLines(const std::string& configText) {
  TextList lines;
  splitString(lines, configText, "\n", true);
  std::vector<std::pair<int32_t, std::string>> carrying;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (i == 0 && startsWithByteOrderMark(line)) line.erase(0, 3);
    if (!collapseConfigLine(line)) continue;
    carrying.emplace_back(static_cast<int32_t>(i + 1), std::move(line));
  }
  return carrying;
}

// The first line of the configuration that the reader keeps as it is
// although it holds UTF-8; 0 when none does.
int32_t unconvertedConfigLine(const std::string& configText) {
  for (const auto& [number, line] : carryingConfigLines(configText)) {
    if (detectEncoding(line.c_str()) != EncodingUtf8 &&
        findUtf8Sequence(line) != std::string::npos) {
      return number;
    }
  }
  return 0;
}

// The first line of the configuration that holds Windows-1250 punctuation;
// 0 when none does.
int32_t windows1250ConfigLine(const std::string& configText) {
  for (const auto& [number, line] : carryingConfigLines(configText)) {
    if (findWindows1250Byte(line) != std::string::npos) return number;
  }
  return 0;
}

// The line of the first Windows-1250 byte of `text`, or 0.
int32_t windows1250Line(const std::string& text) {
  const std::size_t at = findWindows1250Byte(text);
  return at == std::string::npos ? 0 : lineOf(text, at);
}

const char kConfigurationMarkSentence[] =
    "begins with a UTF-8 byte order mark, which becomes part of its first line";
const char kWindows1250Sentence[] =
    "holds a Windows-1250 byte from 80 to 9F (its quotation marks and dashes), which is copied "
    "into the page, where ISO 8859-2 shows it as a control character";

// The language entry of `code`, as the reader names it: the code as written
// and kLanguageEntrySuffix.
bool isLanguageEntryOf(const std::string& name, const std::set<std::string>& foldedCodes) {
  static const std::string suffix = kLanguageEntrySuffix;
  if (name.size() != 3 + suffix.size() || name.compare(3, suffix.size(), suffix) != 0) return false;
  std::string code = name.substr(0, 3);
  toLowerCase(code);
  return foldedCodes.count(code) != 0;
}

bool isLanguageDirectoryName(const std::string& name) {
  return name.size() == 3 && Generator::isIdentifier(name);
}

}  // namespace

void FindingsReport::warn(const std::string& file, int32_t line, const std::string& sentence,
                          bool counts) {
  // A finding is a warning on the error stream, said as one write (a site
  // may have a finding for each of many thousand names).
  std::string text = file;
  if (line > 0) text += "(" + Generator::numberText(line) + ")";
  text += ": " + sentence;
  Messages(err_, err_, false).say(MessageKind::Warning, text);
  if (counts) ++counted_;
}

void FindingsReport::variantBegins() {
  setLines_.clear();
  switchedOff_.clear();
  textFiles_.clear();
  pages_.clear();
  undeclaredCharsets_.clear();
  outputDir_.clear();
  rulesFound_.clear();
  ruleStylesheet_.clear();
}

void FindingsReport::outputDirectory(const char* outputDir) {
  outputDir_ = outputDir;
}

void FindingsReport::configurationFailed(const char* configPath) {
  // The error ends the run before the variant's findings; a byte order mark
  // moves the configuration's positional lines, and is then the likely cause.
  // Nothing here may take the error's place.
  try {
    if (startsWithByteOrderMark(output_.readText(configPath, true))) {
      warn(configPath, 0, kConfigurationMarkSentence);
    }
  } catch (const std::exception&) {
  }
}

void FindingsReport::setLine(const std::string& code, const std::string& name, int32_t line) {
  setLines_.push_back({code, name, line});
}

void FindingsReport::switchedOff(const std::string& code, const std::string& name) {
  switchedOff_[code].insert(name);
}

void FindingsReport::textFileRead(const std::string& path, const std::string& content) {
  textFiles_.push_back({path, content});
}

void FindingsReport::pageJudged(const std::string& path, const std::string& old,
                                const std::string& content) {
  pages_.push_back({path, old, content});
}

void FindingsReport::pageDeclaresNoCharset(const std::string& code) {
  undeclaredCharsets_.push_back(code);
}

void FindingsReport::variantEnded(const char* configPath, const char* templatePath,
                                  const LanguageTables& tables, const TemplateTexts& templates) {
  auto templatePathOf = [&](const std::string& code) {
    return Generator::pathWithSuffix(templatePath, code.c_str());
  };
  auto templateOf = [&](const std::string& code) -> const std::string& {
    return templates.at(code);
  };

  // Only the templates of the languages that get a page are looked at: the
  // codes of the tables.

  // Templates that were not there: under -ignorefultxt they give empty pages.
  for (const auto& entry : tables) {
    const std::string path = templatePathOf(entry.first);
    if (templateOf(entry.first).empty() && !platform::pathFileExists(path.c_str())) {
      warn(path, 0, "template not found; its page is empty");
    }
  }

  // The pages of languages this variant no longer has: a subdirectory of the
  // output directory named like a language, that no Language line names,
  // holding a file of the variant's page name that no variant of this run
  // made. They are reported last; their language entries are no finding of
  // their own.
  std::vector<std::string> stalePages;
  std::set<std::string> staleCodes;
  if (!tables.empty() && !outputDir_.empty()) {
    const std::string& pageName = tables.begin()->second.begin()->second.text;
    std::vector<std::string> entries;
    platform::listDirectory(outputDir_, entries);
    for (const std::string& directory : entries) {
      if (!isLanguageDirectoryName(directory)) continue;
      std::string code = directory;
      toLowerCase(code);
      if (templates.count(code) != 0 || madeThisRun_.count({code, pageName}) != 0) continue;
      PathBuffer path;
      try {
        copyIntoPathBuffer(path, outputDir_.c_str());
        platform::pathAppend(path, directory.c_str());
        platform::pathAppend(path, pageName.c_str());
      } catch (const std::exception&) {
        continue;  // a path no run could have written
      }
      if (platform::entryTypeOf(path.str()) != platform::EntryRegularFile) continue;
      stalePages.push_back(path.str());
      staleCodes.insert(code);
    }
    for (const auto& entry : tables) madeThisRun_.insert({entry.first, pageName});
  }

  // Names a template uses that nothing sets: expansion removes them.
  for (const auto& [code, table] : tables) {
    const std::string& text = templateOf(code);
    const auto off = switchedOff_.find(code);
    std::vector<std::pair<std::size_t, std::string>> unset;
    for (const auto& [name, value] : table) {
      if (value.origin != OriginDiscovered || name == syntax::kOptionListName) continue;
      if (off != switchedOff_.end() && off->second.count(name) != 0) continue;
      if (isLanguageEntryOf(name, staleCodes)) continue;
      unset.emplace_back(std::string::npos, name);
    }
    firstDollarForms(text, unset);
    std::sort(unset.begin(), unset.end());
    LineCounter lines(text);
    for (const auto& [position, name] : unset) {
      warn(
          templatePathOf(code), lines.lineOf(position),
          "$" + name + " is used but not set in " + configPath + ", so it is left out of the page");
    }
  }

  // Names set that their template never uses.
  std::map<std::string, std::unique_ptr<TemplateIndex>> indexes;
  for (const SetLine& set : setLines_) {
    if (set.name == syntax::kOptionListName) continue;
    // One index of each template answers every name, where a plain search
    // per name would read the whole template again for each.
    std::unique_ptr<TemplateIndex>& index = indexes[set.code];
    if (!index) index = std::make_unique<TemplateIndex>(templateOf(set.code));
    if (index->kindOf(set.name) != KindAbsent) continue;
    warn(configPath, set.line,
         "+" + set.name + " is set but " + templatePathOf(set.code) + " does not use it");
  }

  for (const auto& entry : tables) {
    const std::string& code = entry.first;
    LineCounter lines(templateOf(code));
    for (const UnpairedMarker& marker : unpairedBlockMarkers(templateOf(code))) {
      const std::string begin = syntax::beginMarker(marker.name);
      const std::string end = syntax::endMarker(marker.name);
      warn(templatePathOf(code), lines.lineOf(marker.position),
           marker.begin ? begin + " has no " + end + " after it, so the block is not filled"
                        : end + " has no " + begin + " before it, so the block is not filled");
    }
  }

  // Set names whose dollar form expansion also replaces at the start of a
  // longer one.
  for (const auto& [code, table] : tables) {
    const std::string& text = templateOf(code);
    LineCounter lines(text);
    for (const PrefixShadow& shadow : findPrefixShadows(text, table)) {
      warn(templatePathOf(code), lines.lineOf(shadow.position),
           "$" + shadow.run + " begins with $" + shadow.name + ", which is set, so $" + shadow.run +
               " becomes the value of " + shadow.name + " followed by '" +
               shadow.run.substr(shadow.name.size()) + "'");
    }
  }

  // IndexKihagy values that no kept block offers.
  for (const auto& [code, table] : tables) {
    const auto list = table.find(syntax::kOptionListName);
    if (list == table.end() || list->second.origin != OriginConfigured) continue;
    int32_t line = 0;
    for (const SetLine& set : setLines_) {
      if (set.code == code && set.name == syntax::kOptionListName) line = set.line;
    }
    const std::string templatePathText = templatePathOf(code);
    for (const std::string& value :
         unmatchedOptionValues(list->second.text, table, templateOf(code))) {
      const std::string element = syntax::optionText(value);
      warn(configPath, line,
           std::string(syntax::kOptionListName) + " lists '" + value + "', but no line of a kept " +
               "block of " + templatePathText + " begins with " + element +
               ", so it leaves nothing out");
    }
  }

  // Byte order marks, then UTF-8 that stays as it is, then Windows-1250. A
  // text file read for several languages is one file.
  const std::string configText = output_.readText(configPath, true);
  std::vector<const TextFileRead*> textFiles;
  std::set<std::string> seen;
  for (const TextFileRead& file : textFiles_) {
    if (seen.insert(file.path).second) textFiles.push_back(&file);
  }
  if (startsWithByteOrderMark(configText)) warn(configPath, 0, kConfigurationMarkSentence);
  for (const auto& entry : tables) {
    if (startsWithByteOrderMark(templateOf(entry.first))) {
      warn(templatePathOf(entry.first), 0,
           "begins with a UTF-8 byte order mark, which makes browsers read the page as UTF-8");
    }
  }
  for (const TextFileRead* file : textFiles) {
    if (startsWithByteOrderMark(file->content)) {
      warn(file->path, 0, "begins with a UTF-8 byte order mark, which is copied into the page");
    }
  }
  if (int32_t line = unconvertedConfigLine(configText)) {
    warn(configPath, line,
         "holds UTF-8 that stays unconverted, since the line is not taken as UTF-8");
  }
  for (const auto& entry : tables) {
    if (int32_t line = utf8Line(templateOf(entry.first))) {
      warn(templatePathOf(entry.first), line,
           "holds UTF-8, which is copied into the page unconverted");
    }
  }
  for (const TextFileRead* file : textFiles) {
    if (detectEncoding(file->content.c_str()) == EncodingUtf8) continue;
    if (int32_t line = utf8Line(file->content)) {
      warn(file->path, line,
           "holds UTF-8 that stays unconverted, since the file is not taken as UTF-8");
    }
  }
  if (int32_t line = windows1250ConfigLine(configText)) {
    warn(configPath, line, kWindows1250Sentence);
  }
  for (const auto& entry : tables) {
    if (int32_t line = windows1250Line(templateOf(entry.first))) {
      warn(templatePathOf(entry.first), line, kWindows1250Sentence);
    }
  }
  for (const TextFileRead* file : textFiles) {
    if (int32_t line = windows1250Line(file->content)) warn(file->path, line, kWindows1250Sentence);
  }

  for (const PageJudged& page : pages_) {
    const std::size_t at = findUnstableLine(page.content);
    if (at == std::string::npos) continue;
    warn(page.path, lineOf(page.content, at),
         "this line does not read back as written (a blank or a tab at its end, a tab at its "
         "start, or no line feed after it), so the page is rewritten on every run");
  }

  for (const std::string& code : undeclaredCharsets_) {
    warn(templatePathOf(code), 0,
         "declares no charset, so a server's default decides how visitors read its page");
  }

  for (const std::string& page : stalePages) {
    warn(page, 0, std::string("no longer made by ") + configPath + "; the old page stays online");
  }
}

void FindingsReport::ruleFound(std::size_t block, const std::string& stylesheet,
                               std::size_t position) {
  if (rulesFound_.empty()) ruleStylesheet_ = stylesheet;
  rulesFound_.push_back({block, position});
}

void FindingsReport::stylesheetCompleted(const char* patchPath, const char* stylesheetPath,
                                         const std::string& patch,
                                         const std::vector<std::string>& blocks,
                                         const std::vector<bool>& appended) {
  // Each block is where the scan for required blocks found it.
  std::vector<std::size_t> starts;
  std::size_t scan = 0;
  for (const std::string& block : blocks) {
    starts.push_back(patch.find(block, scan));
    scan = starts.back() + block.size() - 1;
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!appended[i]) continue;
    warn(patchPath, lineOf(patch, starts[i]),
         "the required block of '" + selectorOf(blocks[i]) + "' would be appended to " +
             stylesheetPath,
         false);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t open = findUnclosedComment(blocks[i]);
    if (open == std::string::npos) continue;
    warn(patchPath, lineOf(patch, starts[i] + open),
         "the required block of '" + selectorOf(blocks[i]) +
             "' has a /* without */ before its closing }, so it ends inside the comment");
  }
  // Blocks taken as present from an occurrence of their selector that heads
  // no rule of the selector's own, where none does.
  const TextSpans comments = commentSpans(ruleStylesheet_);
  for (const RuleFound& found : rulesFound_) {
    if (found.block >= blocks.size()) continue;
    const std::string selector = selectorOf(blocks[found.block]);
    const bool inComment = insideSpan(comments, found.position);
    if (!inComment && standsAsOwnSelector(ruleStylesheet_, found.position, selector.size())) {
      continue;
    }
    if (findOwnRuleHead(ruleStylesheet_, selector) != std::string::npos) continue;
    warn(patchPath, lineOf(patch, starts[found.block]),
         "the required block of '" + selector + "' is taken as present from " + stylesheetPath +
             "(" + Generator::numberText(lineOf(ruleStylesheet_, found.position)) + "), where '" +
             selector + "' stands inside " + (inComment ? "a comment" : "a longer selector") +
             ", so it is not appended");
  }
  rulesFound_.clear();
  ruleStylesheet_.clear();
}
