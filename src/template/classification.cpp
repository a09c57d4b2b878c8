#include "template/classification.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "generator.h"
#include "text/string_utils.h"

namespace {

const char kNameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
const char kMarkerOpen[] = "<!-- ";
const char kMarkerClose[] = " -->";

bool occurs(const std::string& text, const std::string& form) {
  return text.find(form) != std::string::npos;
}

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool madeOfNameCharacters(const std::string& text) {
  return text.find_first_not_of(kNameCharacters) == std::string::npos;
}

// A set of runs, open addressing over views: a template's "$" are mostly a
// few names again and again, and a node per insertion would cost more than
// the scan itself.
class DistinctRuns {
 public:
  explicit DistinctRuns(std::size_t expected) {
    std::size_t capacity = 64;
    while (capacity < expected * 2) capacity *= 2;
    slots_.assign(capacity, Slot());
  }

  // True when `run` was not in the set yet.
  bool insert(std::string_view run) {
    if (used_ * 2 >= slots_.size()) grow();
    return insertHashed(run, hashOf(run));
  }

 private:
  struct Slot {
    const char* data = nullptr;
    std::size_t size = 0;
    uint64_t hash = 0;
  };

  static uint64_t hashOf(std::string_view run) {
    uint64_t hash = 14695981039346656037u;
    for (char c : run) hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211u;
    return hash;
  }

  bool insertHashed(std::string_view run, uint64_t hash) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.data == nullptr) {
        slot = {run.data(), run.size(), hash};
        ++used_;
        return true;
      }
      if (slot.hash == hash && std::string_view(slot.data, slot.size) == run) return false;
    }
  }

  void grow() {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    for (const Slot& slot : old) {
      if (slot.data != nullptr) insertHashed(std::string_view(slot.data, slot.size), slot.hash);
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

// The empty run has a view too: it points into the text, never null.
bool standsInMarkerContext(const char* text, std::size_t size, std::size_t dollar,
                           std::size_t stop) {
  return dollar >= 5 && size - stop >= 4 && std::memcmp(text + dollar - 5, kMarkerOpen, 5) == 0 &&
         std::memcmp(text + stop, kMarkerClose, 4) == 0;
}

}  // namespace

PlaceholderKind classifyByPlainSearch(const std::string& templateText, const std::string& name) {
  const std::string marker = "<!-- $" + name;
  // The block markers are looked for independently: their order, count and
  // pairing are expansion's concern, not classification's.
  if (occurs(templateText, marker + "_begin -->") && occurs(templateText, marker + "_end -->")) {
    return occurs(templateText, marker + " -->") ? KindBlockWithMarker : KindBlock;
  }
  if (occurs(templateText, marker + " -->")) return KindMarker;
  if (occurs(templateText, "$" + name)) return KindDollar;
  return KindAbsent;
}

TemplateIndex::TemplateIndex(const std::string& templateText) : text_(templateText) {
  const std::size_t size = templateText.size();
  const char* text = templateText.data();
  DistinctRuns distinct(size / 256);
  for (const char* found = static_cast<const char*>(std::memchr(text, '$', size)); found;) {
    const std::size_t dollar = found - text;
    std::size_t stop = dollar + 1;
    while (stop < size && isNameCharacter(text[stop])) ++stop;
    const std::string_view run(text + dollar + 1, stop - dollar - 1);
    if (standsInMarkerContext(text, size, dollar, stop)) markerRuns_.insert(run);
    if (distinct.insert(run)) runs_.push_back(run);
    found = stop < size ? static_cast<const char*>(std::memchr(text + stop, '$', size - stop))
                        : nullptr;
  }
  std::sort(runs_.begin(), runs_.end());
}

PlaceholderKind TemplateIndex::kindOf(const std::string& name) const {
  // A form of a name with other bytes would not end at a run's end.
  if (!madeOfNameCharacters(name)) return classifyByPlainSearch(text_, name);
  const bool marker = markerRuns_.count(name) != 0;
  const std::string begin = name + "_begin", end = name + "_end";
  if (markerRuns_.count(begin) != 0 && markerRuns_.count(end) != 0) {
    return marker ? KindBlockWithMarker : KindBlock;
  }
  if (marker) return KindMarker;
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
    std::string candidate(run);
    bool shortened = replaceAll(candidate, "_begin", "");
    shortened = replaceAll(candidate, "_end", "") || shortened;
    // A run taken as it stands has its own dollar form in the template.
    if (!shortened || kindOf(candidate) != KindAbsent) names.insert(candidate);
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
    for (const std::string& name : names) {
      if (table.count(name) != 0) continue;
      insertIfAbsent(table, name,
                     PlaceholderValue(std::string(), index->kindOf(name), OriginDiscovered));
    }
  }
}
