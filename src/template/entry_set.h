// A set of entry positions with the next member at or after a position in
// near constant time: a bit per entry, and a bit per 64 entries for the words
// that hold any.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class EntrySet {
 public:
  explicit EntrySet(std::size_t size)
      : words_((size + 63) / 64, 0), summary_((words_.size() + 63) / 64, 0) {}

  void insert(std::size_t entry) {
    words_[entry / 64] |= uint64_t{1} << (entry % 64);
    summary_[entry / 4096] |= uint64_t{1} << (entry / 64 % 64);
  }

  void erase(std::size_t entry) {
    uint64_t& word = words_[entry / 64];
    word &= ~(uint64_t{1} << (entry % 64));
    if (word == 0) summary_[entry / 4096] &= ~(uint64_t{1} << (entry / 64 % 64));
  }

  bool contains(std::size_t entry) const {
    return entry / 64 < words_.size() && (words_[entry / 64] >> (entry % 64) & 1) != 0;
  }

  // The smallest member not below `from`, or kNone.
  std::size_t next(std::size_t from) const {
    std::size_t word = from / 64;
    if (word >= words_.size()) return kNone;
    const uint64_t here = words_[word] & (~uint64_t{0} << (from % 64));
    if (here != 0) return word * 64 + lowestBit(here);
    // The next word with a member, through the summary.
    std::size_t group = (word + 1) / 64;
    if (group >= summary_.size()) return kNone;
    uint64_t candidates = summary_[group] & (~uint64_t{0} << ((word + 1) % 64));
    while (candidates == 0) {
      if (++group >= summary_.size()) return kNone;
      candidates = summary_[group];
    }
    const std::size_t found = group * 64 + lowestBit(candidates);
    return found * 64 + lowestBit(words_[found]);
  }

  static constexpr std::size_t kNone = ~std::size_t{0};

 private:
  static std::size_t lowestBit(uint64_t bits) {
    std::size_t index = 0;
    while ((bits & 0xffffffffu) == 0) {
      bits >>= 32;
      index += 32;
    }
    while ((bits & 1) == 0) {
      bits >>= 1;
      ++index;
    }
    return index;
  }

  std::vector<uint64_t> words_;
  std::vector<uint64_t> summary_;
};
