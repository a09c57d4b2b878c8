#include "template/option_findings.h"

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <unordered_set>
#include <utility>

#include "generator.h"
#include "page_syntax.h"
#include "program_error.h"
#include "template/block_findings.h"
#include "template/option_filter.h"

namespace {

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

// The position of the next "<" at or after `at` of `text` that an "o" or
// "O" follows, as every option element's does, or npos. Such a pair is rare
// in a page, where "<" is not: the text is passed over a chunk at a time, in
// a loop that the compiler turns into one over whole registers of bytes.
// (An "o" or "O", and no other byte, is "o" with bit 5 set.)
std::size_t findOptionOpen(std::string_view text, std::size_t at) {
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t size = text.size();
  constexpr std::size_t kChunk = 32;
  for (; at + kChunk < size; at += kChunk) {
    unsigned char found = 0;
    for (std::size_t i = 0; i < kChunk; ++i) {
      found |=
          static_cast<unsigned char>((bytes[at + i] == '<') & ((bytes[at + i + 1] | 0x20) == 'o'));
    }
    if (found != 0) break;
  }
  for (; at + 1 < size; ++at) {
    if (bytes[at] == '<' && (bytes[at + 1] | 0x20) == 'o') return at;
  }
  return std::string_view::npos;
}

// The values whose option element could begin a line, so far; once every
// value is, nothing further can change the reading, and the scans end.
class Matched {
 public:
  explicit Matched(std::size_t count) : bits_(count, false), left_(count) {}

  void mark(std::size_t index) {
    if (!bits_[index]) {
      bits_[index] = true;
      --left_;
    }
  }
  void markAll() {
    bits_.assign(bits_.size(), true);
    left_ = 0;
  }
  bool all() const { return left_ == 0; }
  const std::vector<bool>& bits() const { return bits_; }

 private:
  std::vector<bool> bits_;
  std::size_t left_;
};

// Marks in `matched` each value whose option element, of `elements`, could
// begin a line of `text`; all of them where an option element holds a "$"
// before its ">" on its line.
void matchOptionLines(std::string_view text, const OptionValues& elements, Matched& matched) {
  static const std::string_view element = "<option";
  if (matched.all()) return;
  // Where the scan from the last element stopped: at its ">", the line's end
  // or a "$"; a later element before that place stops there too.
  std::size_t stop = 0;
  for (std::size_t at = findOptionOpen(text, 0); at != std::string_view::npos && !matched.all();
       at = findOptionOpen(text, at + 1)) {
    if (!syntax::beginsFolded(text.substr(at), element) || !couldBeginLine(text, at)) continue;
    if (stop <= at) {
      stop = at;
      while (stop < text.size() && text[stop] != '>' && text[stop] != '\n' &&
             text[stop] != syntax::kDollar) {
        ++stop;
      }
    }
    if (stop < text.size() && text[stop] == syntax::kDollar) {
      matched.markAll();
      return;
    }
    elements.forEachMatch(text.substr(at), [&](std::size_t index) { matched.mark(index); });
  }
}

// The values of `optionList`, each once, in list order.
std::vector<std::string> listedOnce(const std::string& optionList) {
  std::vector<std::string> values;
  std::unordered_set<std::string> seen;
  for (const std::string& value : OptionValues::listed(optionList)) {
    if (seen.insert(value).second) values.push_back(value);
  }
  return values;
}

// Every stretch of `templateText` that a configured block of `table` could
// keep: from its name's first begin marker to its last end marker, of the
// template's `markers`; overlapping stretches are read as one.
void matchKeptBlocks(const PlaceholderTable& table, std::string_view templateText,
                     const BlockMarkers& markers, const OptionValues& elements, Matched& matched) {
  std::vector<std::pair<std::size_t, std::size_t>> kept;
  for (const auto& [name, value] : table) {
    if (value.origin != OriginConfigured ||
        (value.kind != KindBlockWithMarker && value.kind != KindBlock)) {
      continue;
    }
    const MarkerPositions::Range begins = markers.begins.of(name);
    const MarkerPositions::Range ends = markers.ends.of(name);
    if (begins.empty() || ends.empty()) continue;
    const std::size_t first = begins.front() + name.size() + syntax::kBeginMarkerExtra;
    const std::size_t last = ends.back();
    if (last < first) continue;
    kept.emplace_back(first, last);
  }
  std::sort(kept.begin(), kept.end());
  for (std::size_t i = 0; i < kept.size() && !matched.all();) {
    std::size_t end = kept[i].second, k = i + 1;
    for (; k < kept.size() && kept[k].first <= end; ++k) end = std::max(end, kept[k].second);
    matchOptionLines(templateText.substr(kept[i].first, end - kept[i].first), elements, matched);
    i = k;
  }
}

// Whether `text` holds the close of a begin or an end marker: both begin
// with "_", which is looked for once.
bool holdsMarkerClose(std::string_view text) {
  for (std::size_t at = text.find('_'); at != std::string_view::npos; at = text.find('_', at + 1)) {
    const std::string_view rest = text.substr(at);
    if (rest.substr(0, syntax::kBeginClose.size()) == syntax::kBeginClose ||
        rest.substr(0, syntax::kEndClose.size()) == syntax::kEndClose) {
      return true;
    }
  }
  return false;
}

// The generous reading: marks each value whose option element could begin a
// line of a configured text or of what a kept block of the template holds.
// A configured text that brings block markers along may make a block of any
// stretch, so then the whole template counts as kept. The kept blocks, where
// a page's options stand, are read before the configured texts: the reading
// ends as soon as every value is marked.
std::vector<bool> generouslyMatched(const PlaceholderTable& table, const std::string& templateText,
                                    const BlockMarkers& markers, const OptionValues& elements) {
  constexpr std::string_view kOptionList = syntax::kOptionListName;
  std::vector<std::string_view> configured;
  bool everywhere = false;
  for (const auto& [name, value] : table) {
    if (value.origin != OriginConfigured || name == kOptionList) continue;
    configured.push_back(value.text);
    if (!everywhere && holdsMarkerClose(value.text)) everywhere = true;
  }
  Matched matched(elements.size());
  if (!everywhere) matchKeptBlocks(table, templateText, markers, elements, matched);
  for (const std::string_view text : configured) matchOptionLines(text, elements, matched);
  if (everywhere) matchOptionLines(templateText, elements, matched);
  return matched.bits();
}

// The generous reading never misses an offered value, but it may keep one
// that a block brings to a line's start in a way it does not follow (a
// removed block before it, a text that closes a block): each value it keeps
// is confirmed by expanding the page with the value listed alone, against
// the page expanded with none listed. These are the only expansions that a
// finding makes, and the page the run wrote cannot stand in for them: it was
// expanded with the whole list, and the filter acts inside expansion, on the
// kept blocks as its passes bring them, so what one value drops shows only
// on a page expanded with that value and without the others.
class OptionProbe {
 public:
  OptionProbe(const PlaceholderTable& table, const std::string& templateText)
      : probe_(table), templateText_(templateText) {}

  // The candidates (of the values listed) that drop nothing, in their order;
  // none when the page without a list cannot be expanded.
  std::vector<std::string> unmatched(const std::vector<std::string>& candidates) {
    std::vector<std::string> found;
    if (expandListing("", unfiltered_)) confirm(candidates, 0, candidates.size(), found);
    return found;
  }

 private:
  // The page listing `list` in `page`; false where it reaches a limit of
  // expansion, which the run reports itself.
  bool expandListing(const std::string& list, std::string& page) {
    probe_.insert_or_assign(syntax::kOptionListName,
                            PlaceholderValue(list, KindAbsent, OriginConfigured));
    page = templateText_;
    try {
      Generator::expandTemplate(probe_, page, "");
    } catch (const ExpansionLimitError&) {
      return false;
    }
    return true;
  }

  // Values are confirmed in groups: a group whose listing leaves the page as
  // it is has no value that drops a line, and only a group that changes the
  // page is split, down to the one value that does. So a long list of values
  // that all drop nothing costs one expansion, not one a value.
  void confirm(const std::vector<std::string>& candidates, std::size_t from, std::size_t to,
               std::vector<std::string>& found) {
    std::string list;
    for (std::size_t k = from; k < to; ++k) list += (k == from ? "" : " ") + candidates[k];
    std::string page;
    if (!expandListing(list, page)) return;
    if (page == unfiltered_) {
      found.insert(found.end(), candidates.begin() + static_cast<std::ptrdiff_t>(from),
                   candidates.begin() + static_cast<std::ptrdiff_t>(to));
      return;
    }
    if (to - from == 1) return;
    const std::size_t middle = from + (to - from) / 2;
    confirm(candidates, from, middle, found);
    confirm(candidates, middle, to, found);
  }

  PlaceholderTable probe_;
  const std::string& templateText_;
  std::string unfiltered_;
};

}  // namespace

std::vector<std::string> unmatchedOptionValues(const std::string& optionList,
                                               const PlaceholderTable& table,
                                               const std::string& templateText) {
  return unmatchedOptionValues(optionList, table, templateText, findBlockMarkers(templateText));
}

std::vector<std::string> unmatchedOptionValues(const std::string& optionList,
                                               const PlaceholderTable& table,
                                               const std::string& templateText,
                                               const BlockMarkers& markers) {
  const std::vector<std::string> values = listedOnce(optionList);
  const OptionValues elements(values);
  const std::vector<bool> matched = generouslyMatched(table, templateText, markers, elements);
  std::vector<std::string> candidates;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!matched[i] && !values[i].empty()) candidates.push_back(values[i]);
  }
  if (candidates.empty()) return {};
  return OptionProbe(table, templateText).unmatched(candidates);
}
