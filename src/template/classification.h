// Placeholder classification against a template read once. Generator's
// classifyPlaceholder searches the template text for each form, which costs
// the template's length per name; a TemplateIndex cuts the template at every
// "$" once, and then tells a name's kind with a few lookups.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "tables.h"

// A set of runs, open addressing over views: a template's "$" are mostly a
// few names again and again, and a node per insertion would cost more than
// the scan itself.
class DistinctRuns {
 public:
  void reserveFor(std::size_t expected) {
    std::size_t capacity = 64;
    while (capacity < expected * 2) capacity *= 2;
    slots_.assign(capacity, Slot());
    used_ = 0;
  }

  // True when `run` was not in the set yet.
  bool insert(std::string_view run) {
    if (used_ * 2 >= slots_.size()) grow();
    return insertHashed(run, hashOf(run));
  }

  bool contains(std::string_view run) const {
    if (slots_.empty()) return false;
    const uint64_t hash = hashOf(run);
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& slot = slots_[i];
      if (slot.data == nullptr) return false;
      if (slot.hash == hash && std::string_view(slot.data, slot.size) == run) return true;
    }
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
    std::vector<Slot> old(slots_.empty() ? 64 : slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    for (const Slot& slot : old) {
      if (slot.data != nullptr) insertHashed(std::string_view(slot.data, slot.size), slot.hash);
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
  PlaceholderKind kindOf(const std::string& name) const;

  // Generator::collectDollarNames(templateText, names): adds every name after
  // a "$" (with "_begin" and "_end" removed) that classifies as more than
  // KindAbsent.
  void collectNames(NameSet& names) const;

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
  const std::string& text_;
  // Every "$" of the template is followed by a maximal run of name
  // characters: the distinct runs, sorted, and those that stand in marker
  // context ("<!-- $" + run + " -->").
  std::vector<std::string_view> runs_;
  std::unordered_set<std::string_view> markerRuns_;
  // The same runs for exact lookups: a name that is itself a run has its
  // dollar form.
  DistinctRuns distinctRuns_;
};

// The kind of `name` by plain search for each of its forms in `templateText`.
PlaceholderKind classifyByPlainSearch(const std::string& templateText, const std::string& name);
