#include "template/classification.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"
#include "page_syntax.h"

namespace {

bool occurs(const std::string& text, const std::string& form) {
  return text.find(form) != std::string::npos;
}

// syntax::isNameCharacter of every byte, looked up: the scan of a template
// asks it of every byte of every run.
struct NameByteTable {
  bool isName[256] = {};
  constexpr NameByteTable() {
    for (int c = 0; c < 256; ++c) isName[c] = syntax::isNameCharacter(static_cast<char>(c));
  }
};
constexpr NameByteTable kNameBytes{};

bool isNameByte(char c) {
  return kNameBytes.isName[static_cast<unsigned char>(c)];
}

bool madeOfNameCharacters(std::string_view text) {
  for (const char c : text) {
    if (!isNameByte(c)) return false;
  }
  return true;
}

// Sorts `runs` byte by byte. Their first eight bytes, read as one number,
// decide most comparisons without a call: runs hold no zero byte, so a short
// run padded with zeros sorts before the longer runs that it starts.
void sortRuns(std::vector<std::string_view>& runs) {
  struct Keyed {
    uint64_t head;
    std::string_view run;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(runs.size());
  for (std::string_view run : runs) {
    uint64_t head = 0;
    for (std::size_t i = 0; i < 8; ++i) {
      head = head << 8 | (i < run.size() ? static_cast<unsigned char>(run[i]) : 0u);
    }
    keyed.push_back({head, run});
  }
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.head != b.head) return a.head < b.head;
    return a.run < b.run;
  });
  for (std::size_t i = 0; i < runs.size(); ++i) runs[i] = keyed[i].run;
}

// Whether the run from `dollar` (its "$") to `stop` stands between the
// marker's opening and closing texts, in the text from `begin` to `end`.
bool standsInMarkerContext(const char* begin, const char* end, const char* dollar,
                           const char* stop) {
  const std::string_view open = syntax::kMarkerOpen, close = syntax::kMarkerClose;
  return static_cast<std::size_t>(dollar - begin) >= open.size() &&
         static_cast<std::size_t>(end - stop) >= close.size() &&
         std::memcmp(dollar - open.size(), open.data(), open.size()) == 0 &&
         std::memcmp(stop, close.data(), close.size()) == 0;
}

bool endsWith(std::string_view text, std::string_view word) {
  return text.size() >= word.size() && text.substr(text.size() - word.size()) == word;
}

bool holdsBlockWord(std::string_view run) {
  // Most names hold no "_" at all; both words begin with one.
  const std::size_t underscore = run.find('_');
  if (underscore == std::string_view::npos) return false;
  const std::string_view rest = run.substr(underscore);
  return rest.find(syntax::kBeginWord) != std::string_view::npos ||
         rest.find(syntax::kEndWord) != std::string_view::npos;
}

// `text` with every occurrence of `word` removed, left to right, the scan
// going on after each removed one (replaceAll with an empty replacement).
std::string withoutWord(std::string_view text, std::string_view word) {
  std::string result;
  result.reserve(text.size());
  std::size_t done = 0;
  for (std::size_t at = text.find(word); at != std::string_view::npos; at = text.find(word, done)) {
    result.append(text.substr(done, at - done));
    done = at + word.size();
  }
  result.append(text.substr(done));
  return result;
}

}  // namespace

PlaceholderKind classifyByPlainSearch(const std::string& templateText, const std::string& name) {
  // The block markers are looked for independently: their order, count and
  // pairing are expansion's concern, not classification's.
  const bool marker = occurs(templateText, syntax::marker(name));
  if (occurs(templateText, syntax::beginMarker(name)) &&
      occurs(templateText, syntax::endMarker(name))) {
    return marker ? KindBlockWithMarker : KindBlock;
  }
  if (marker) return KindMarker;
  if (occurs(templateText, syntax::dollarForm(name))) return KindDollar;
  return KindAbsent;
}

TemplateIndex::TemplateIndex(const std::string& templateText) : text_(templateText) {
  const char* const begin = templateText.data();
  const char* const end = begin + templateText.size();
  // Most of a template's "$" repeat a few hundred names, and a name mostly
  // comes again before another of its first byte: the last run of each first
  // byte is compared before the run is cut and sought.
  distinctRuns_.reserveFor(templateText.size() / 1024);
  std::string_view lastOf[256] = {};
  for (const char* dollar = static_cast<const char*>(std::memchr(begin, '$', end - begin));
       dollar != nullptr;) {
    const char* stop = dollar + 1;
    std::string_view& last = lastOf[static_cast<unsigned char>(*stop)];
    if (last.data() != nullptr && static_cast<std::size_t>(end - stop) >= last.size() &&
        run_bytes::sameBytes(stop, last.data(), last.size()) && !isNameByte(stop[last.size()])) {
      stop += last.size();
      if (standsInMarkerContext(begin, end, dollar, stop)) distinctRuns_.insert(last, kInMarker);
    } else {
      // A string's text ends in a zero byte, which is no name character.
      while (isNameByte(*stop)) ++stop;
      const std::string_view run(dollar + 1, stop - dollar - 1);
      const bool marked = standsInMarkerContext(begin, end, dollar, stop);
      if (distinctRuns_.insert(run, marked ? kInMarker : 0)) runs_.push_back(run);
      last = run;
    }
    dollar = stop < end ? static_cast<const char*>(std::memchr(stop, '$', end - stop)) : nullptr;
  }
  sortRuns(runs_);
  // A block marker is a marker of the block's name and its word.
  distinctRuns_.forEach([this](std::string_view run, uint8_t marks) {
    if ((marks & kInMarker) == 0) return;
    if (endsWith(run, syntax::kBeginWord)) {
      blockNames_.insert(run.substr(0, run.size() - syntax::kBeginWord.size()), kBeginMarker);
    } else if (endsWith(run, syntax::kEndWord)) {
      blockNames_.insert(run.substr(0, run.size() - syntax::kEndWord.size()), kEndMarker);
    }
  });
}

PlaceholderKind TemplateIndex::kindOf(std::string_view name) const {
  // A form of a name with other bytes would not end at a run's end.
  if (!madeOfNameCharacters(name)) return classifyByPlainSearch(text_, std::string(name));
  uint8_t marks = 0, blockMarkers = 0;
  const bool own = distinctRuns_.contains(name, marks);
  const bool marker = (marks & kInMarker) != 0;
  if (blockNames_.contains(name, blockMarkers) && blockMarkers == (kBeginMarker | kEndMarker)) {
    return marker ? KindBlockWithMarker : KindBlock;
  }
  if (marker) return KindMarker;
  if (own) return KindDollar;
  // The dollar form occurs where some run starts with the name: the first run
  // not below the name in sorted order does, when any does.
  auto first = std::lower_bound(runs_.begin(), runs_.end(), name);
  if (first != runs_.end() && first->substr(0, name.size()) == name) return KindDollar;
  return KindAbsent;
}

std::vector<std::string_view> TemplateIndex::collectedNames(
    std::vector<std::string>& formed) const {
  // A block's markers name the block, so $menu_begin stands for menu. A run
  // of only "_begin" becomes the empty name, which always finds the
  // file-name entry and so adds nothing later.
  // A run taken as it stands has its own dollar form in the template; runs
  // come in order, so those names are in order already.
  std::vector<std::string_view> plain, cut;
  plain.reserve(runs_.size());
  formed.clear();
  for (const std::string_view run : runs_) {
    if (run.empty()) continue;
    if (!holdsBlockWord(run)) {
      plain.push_back(run);
      continue;
    }
    // Neither word overlaps itself or the other, so a run that is a name
    // without them and one word at its end loses that word alone: its name
    // is where the run starts.
    const std::size_t word = endsWith(run, syntax::kBeginWord) ? syntax::kBeginWord.size()
                             : endsWith(run, syntax::kEndWord) ? syntax::kEndWord.size()
                                                               : 0;
    const std::string_view start = run.substr(0, run.size() - word);
    if (word != 0 && !holdsBlockWord(start)) {
      if (kindOf(start) != KindAbsent) cut.push_back(start);
      continue;
    }
    std::string candidate = withoutWord(withoutWord(run, syntax::kBeginWord), syntax::kEndWord);
    if (kindOf(candidate) != KindAbsent) formed.push_back(std::move(candidate));
  }
  // The strings stay where they are from here on.
  cut.insert(cut.end(), formed.begin(), formed.end());
  if (cut.empty()) return plain;
  std::sort(cut.begin(), cut.end());
  cut.erase(std::unique(cut.begin(), cut.end()), cut.end());
  std::vector<std::string_view> names;
  names.reserve(plain.size() + cut.size());
  std::set_union(plain.begin(), plain.end(), cut.begin(), cut.end(), std::back_inserter(names));
  return names;
}

void TemplateIndex::keepCollectedNames() {
  // The views of the formed names point into the strings, which stay where
  // they are when the vector that holds them is moved.
  std::vector<std::string> formed;
  keptNames_ = collectedNames(formed);
  keptFormed_ = std::move(formed);
  namesKept_ = true;
}

void TemplateIndex::collectNames(NameSet& names) const {
  std::vector<std::string> formed;
  for (const std::string_view name : collectedNames(formed)) names.emplace_hint(names.end(), name);
}

PlaceholderKind Generator::classifyPlaceholder(const std::string& templateText,
                                               const std::string& name) {
  return classifyByPlainSearch(templateText, name);
}

void Generator::collectDollarNames(const std::string& templateText, NameSet& names) {
  TemplateIndex(templateText).collectNames(names);
}

void Generator::addDiscoveredPlaceholders(LanguageTables& tables, const TemplateTexts& templates,
                                          const TemplateIndexes* indexes) {
  std::vector<std::string> formed;
  for (auto& [code, table] : tables) {
    // The reader stores a template for every language it makes a table for;
    // a table without one has nothing to discover.
    auto found = templates.find(code);
    if (found == templates.end()) continue;
    std::unique_ptr<TemplateIndex> own;
    const TemplateIndex* index = nullptr;
    if (indexes != nullptr) {
      auto held = indexes->find(code);
      if (held != indexes->end()) index = held->second.get();
    }
    if (index == nullptr) {
      own = std::make_unique<TemplateIndex>(found->second);
      index = own.get();
    }
    // Both are in key order: one walk through the table finds where each
    // name is or would go.
    const std::vector<std::string_view>* kept = index->keptNames();
    std::vector<std::string_view> collected;
    if (kept == nullptr) {
      collected = index->collectedNames(formed);
      kept = &collected;
    }
    auto at = table.begin();
    for (const std::string_view name : *kept) {
      while (at != table.end() && std::string_view(at->first) < name) ++at;
      if (at != table.end() && at->first == name) continue;
      table.emplace_hint(at, std::string(name),
                         PlaceholderValue(std::string(), index->kindOf(name), OriginDiscovered));
    }
  }
}
