#include "template/classification.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "generator.h"
#include "page_syntax.h"
#include "text/string_utils.h"

namespace {

bool occurs(const std::string& text, const std::string& form) {
  return text.find(form) != std::string::npos;
}

bool madeOfNameCharacters(const std::string& text) {
  return text.find_first_not_of(syntax::kNameCharacters) == std::string::npos;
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

// The empty run has a view too: it points into the text, never null.
bool standsInMarkerContext(const char* text, std::size_t size, std::size_t dollar,
                           std::size_t stop) {
  const std::string_view open = syntax::kMarkerOpen, close = syntax::kMarkerClose;
  return dollar >= open.size() && size - stop >= close.size() &&
         std::memcmp(text + dollar - open.size(), open.data(), open.size()) == 0 &&
         std::memcmp(text + stop, close.data(), close.size()) == 0;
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
  const std::size_t size = templateText.size();
  const char* text = templateText.data();
  distinctRuns_.reserveFor(size / 256);
  for (const char* found = static_cast<const char*>(std::memchr(text, '$', size)); found;) {
    const std::size_t dollar = found - text;
    std::size_t stop = dollar + 1;
    while (stop < size && syntax::isNameCharacter(text[stop])) ++stop;
    const std::string_view run(text + dollar + 1, stop - dollar - 1);
    if (standsInMarkerContext(text, size, dollar, stop)) markerRuns_.insert(run);
    if (distinctRuns_.insert(run)) runs_.push_back(run);
    found = stop < size ? static_cast<const char*>(std::memchr(text + stop, '$', size - stop))
                        : nullptr;
  }
  sortRuns(runs_);
}

PlaceholderKind TemplateIndex::kindOf(const std::string& name) const {
  // A form of a name with other bytes would not end at a run's end.
  if (!madeOfNameCharacters(name)) return classifyByPlainSearch(text_, name);
  if (!markerRuns_.empty()) {
    const bool marker = markerRuns_.count(name) != 0;
    const std::string begin = name + std::string(syntax::kBeginWord);
    const std::string end = name + std::string(syntax::kEndWord);
    if (markerRuns_.count(begin) != 0 && markerRuns_.count(end) != 0) {
      return marker ? KindBlockWithMarker : KindBlock;
    }
    if (marker) return KindMarker;
  }
  if (distinctRuns_.contains(name)) return KindDollar;
  // The dollar form occurs where some run starts with the name: the first run
  // not below the name in sorted order does, when any does.
  auto first = std::lower_bound(runs_.begin(), runs_.end(), std::string_view(name));
  if (first != runs_.end() && first->substr(0, name.size()) == name) return KindDollar;
  return KindAbsent;
}

void TemplateIndex::collectNames(NameSet& names) const {
  for (const std::string_view run : runs_) {
    if (run.empty()) continue;
    // A block's markers name the block, so $menu_begin stands for menu. A run
    // of only "_begin" becomes the empty name, which always finds the
    // file-name entry and so adds nothing later.
    // A run taken as it stands has its own dollar form in the template; runs
    // come in order, so such names go in at the end of the set.
    if (run.find(syntax::kBeginWord) == std::string_view::npos &&
        run.find(syntax::kEndWord) == std::string_view::npos) {
      names.emplace_hint(names.end(), run);
      continue;
    }
    std::string candidate(run);
    replaceAll(candidate, std::string(syntax::kBeginWord).c_str(), "");
    replaceAll(candidate, std::string(syntax::kEndWord).c_str(), "");
    if (kindOf(candidate) != KindAbsent) names.insert(candidate);
  }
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
    NameSet names;
    index->collectNames(names);
    // Both are in key order: one walk through the table finds where each
    // name is or would go.
    auto at = table.begin();
    for (const std::string& name : names) {
      while (at != table.end() && at->first < name) ++at;
      if (at != table.end() && at->first == name) continue;
      table.emplace_hint(at, name,
                         PlaceholderValue(std::string(), index->kindOf(name), OriginDiscovered));
    }
  }
}
