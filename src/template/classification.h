// Placeholder classification against a template read once. Generator's
// classifyPlaceholder searches the template text for each form, which costs
// the template's length per name; a TemplateIndex cuts the template at every
// "$" once, and then tells a name's kind with a few lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tables.h"

// The hash and the comparison of the runs of a template.
namespace run_bytes {

// The bytes at `at` as a number, `size` of them (at most 8).
inline uint64_t load(const char* at, std::size_t size) {
  uint64_t word = 0;
  std::memcpy(&word, at, size);
  return word;
}

// Every byte of `run` counts, read a word at a time: a run is a name, a
// dozen bytes long, and a byte at a time would cost more than the scan
// that found it. Up to 16 bytes are two words, the second ending where
// the run ends, so that they may overlap.
inline uint64_t hashOf(std::string_view run) {
  constexpr uint64_t kFirst = 0x9E3779B97F4A7C15u, kSecond = 0xC2B2AE3D27D4EB4Fu;
  const char* at = run.data();
  const std::size_t size = run.size();
  uint64_t first = 0, second = 0;
  if (size >= 8) {
    uint64_t hash = size;
    std::size_t offset = 0;
    for (; size - offset > 16; offset += 8) {
      hash = (hash ^ load(at + offset, 8)) * kFirst;
      hash ^= hash >> 31;
    }
    first = hash ^ load(at + offset, 8);
    second = load(at + size - 8, 8);
  } else if (size >= 4) {
    first = load(at, 4);
    second = load(at + size - 4, 4);
  } else if (size > 0) {
    first = uint64_t(static_cast<unsigned char>(at[0])) << 16 |
            uint64_t(static_cast<unsigned char>(at[size / 2])) << 8 |
            static_cast<unsigned char>(at[size - 1]);
  }
  uint64_t hash = (first ^ size) * kFirst ^ (second + size) * kSecond;
  hash ^= hash >> 29;
  hash *= kFirst;
  return hash ^ (hash >> 32);
}

// Whether the `size` bytes at `a` and at `b` are the same; the runs of a
// template are short, and a call to compare them would cost more.
inline bool sameBytes(const char* a, const char* b, std::size_t size) {
  if (size > 16) return std::memcmp(a, b, size) == 0;
  if (size >= 8) return load(a, 8) == load(b, 8) && load(a + size - 8, 8) == load(b + size - 8, 8);
  for (std::size_t i = 0; i < size; ++i) {
    if (a[i] != b[i]) return false;
  }
  return true;
}

}  // namespace run_bytes

// A set of runs, open addressing over views: a template's "$" are mostly a
// few names again and again, and a node per insertion would cost more than
// the scan itself. Each run bears the marks (bits) of all its insertions.
class DistinctRuns {
 public:
  void reserveFor(std::size_t expected) {
    std::size_t capacity = 64;
    while (capacity < expected * 2) capacity *= 2;
    slots_.assign(capacity, Slot());
    used_ = 0;
  }

  // True when `run` was not in the set yet. The run bears `marks` from now
  // on, besides those of its earlier insertions.
  bool insert(std::string_view run, uint8_t marks = 0) {
    if (used_ * 2 >= slots_.size()) grow();
    return insertHashed(run, run_bytes::hashOf(run), marks);
  }

  bool contains(std::string_view run) const { return find(run) != nullptr; }

  // Whether `run` is in the set; `marks` tells the marks it bears, none
  // where it is not.
  bool contains(std::string_view run, uint8_t& marks) const {
    const Slot* slot = find(run);
    marks = slot != nullptr ? slot->marks : 0;
    return slot != nullptr;
  }

  // Calls `visit(run, marks)` for every run, in no order.
  template <typename Visit>
  void forEach(Visit visit) const {
    for (const Slot& slot : slots_) {
      if (slot.data != nullptr) visit(std::string_view(slot.data, slot.size), slot.marks);
    }
  }

 private:
  struct Slot {
    const char* data = nullptr;
    std::size_t size = 0;
    uint64_t hash = 0;
    uint8_t marks = 0;
  };

  static bool holds(const Slot& slot, std::string_view run, uint64_t hash) {
    return slot.hash == hash && slot.size == run.size() &&
           run_bytes::sameBytes(slot.data, run.data(), run.size());
  }

  const Slot* find(std::string_view run) const {
    if (slots_.empty()) return nullptr;
    const uint64_t hash = run_bytes::hashOf(run);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.data == nullptr) return nullptr;
      if (holds(slot, run, hash)) return &slot;
    }
  }

  bool insertHashed(std::string_view run, uint64_t hash, uint8_t marks) {
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      Slot& slot = slots_[i];
      if (slot.data == nullptr) {
        slot = {run.data(), run.size(), hash, marks};
        ++used_;
        return true;
      }
      if (holds(slot, run, hash)) {
        slot.marks |= marks;
        return false;
      }
    }
  }

  void grow() {
    std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    for (const Slot& slot : old) {
      if (slot.data != nullptr) {
        insertHashed(std::string_view(slot.data, slot.size), slot.hash, slot.marks);
      }
    }
  }

  std::vector<Slot> slots_;
  std::size_t used_ = 0;
};

class TemplateIndex {
 public:
  // Indexes `templateText`, which must outlive the index.
  explicit TemplateIndex(const std::string& templateText);

  // Generator::classifyPlaceholder(templateText, name), by lookups.
  PlaceholderKind kindOf(std::string_view name) const;

  // Generator::collectDollarNames(templateText, names): adds every name after
  // a "$" (with "_begin" and "_end" removed) that classifies as more than
  // KindAbsent.
  void collectNames(NameSet& names) const;

  // The names collectNames adds, in byte order, each once: a run that holds
  // neither word is its own name and views the text; the names formed by
  // removing them are kept in `formed`, which the views of them need.
  std::vector<std::string_view> collectedNames(std::vector<std::string>& formed) const;

  // Collects the names (collectedNames) and keeps them with the index: an
  // index made ahead of its use (a template read ahead) does this work there.
  void keepCollectedNames();
  // The names keepCollectedNames kept, or none.
  const std::vector<std::string_view>* keptNames() const {
    return namesKept_ ? &keptNames_ : nullptr;
  }

  // The text indexed, and its distinct runs of name characters after a "$",
  // sorted byte by byte; each views the text where it first stands, so that
  // firstDollarOf tells where. The findings read a template's forms from
  // here rather than from the text again.
  const std::string& text() const { return text_; }
  const std::vector<std::string_view>& runs() const { return runs_; }
  std::size_t firstDollarOf(std::string_view run) const {
    return static_cast<std::size_t>(run.data() - text_.data()) - 1;
  }

 private:
  // The marks of the runs: a run that stands in marker context somewhere
  // ("<!-- $" + run + " -->"), and a name whose begin or end marker does.
  static constexpr uint8_t kInMarker = 1, kBeginMarker = 2, kEndMarker = 4;

  const std::string& text_;
  // Every "$" of the template is followed by a maximal run of name
  // characters: the distinct runs, sorted.
  std::vector<std::string_view> runs_;
  // The same runs for exact lookups (a name that is itself a run has its
  // dollar form), those that stand in marker context marked.
  DistinctRuns distinctRuns_;
  // The names of the runs in marker context that end in "_begin" or "_end",
  // without the word, marked with the marker they have.
  DistinctRuns blockNames_;
  // What keepCollectedNames kept: the names, and the strings of those formed.
  bool namesKept_ = false;
  std::vector<std::string_view> keptNames_;
  std::vector<std::string> keptFormed_;
};

// The kind of `name` by plain search for each of its forms in `templateText`.
PlaceholderKind classifyByPlainSearch(const std::string& templateText, const std::string& name);
