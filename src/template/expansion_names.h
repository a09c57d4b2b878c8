// A table from names to numbers for the fast expansion engine's index: the
// runs of dollar tokens and the runs of the context slots. It keeps its own
// copy of the names and is hashed eight bytes at a time, so a lookup by a
// view of a page's bytes makes no string.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

class NameTable {
 public:
  // Eight bytes at a time, then the rest; mixed by multiplying and folding
  // the high bits down.
  static uint64_t hashOf(std::string_view name) {
    constexpr uint64_t kFactor = 0x9e3779b97f4a7c15u;
    const char* at = name.data();
    std::size_t left = name.size();
    uint64_t hash = left * kFactor;
    for (; left >= 8; at += 8, left -= 8) {
      uint64_t word;
      std::memcpy(&word, at, 8);
      hash = (hash ^ word) * kFactor;
      hash ^= hash >> 29;
    }
    uint64_t word = 0;
    for (std::size_t i = 0; i < left; ++i) {
      word |= uint64_t{static_cast<unsigned char>(at[i])} << (8 * i);
    }
    hash = (hash ^ word) * kFactor;
    return hash ^ (hash >> 32);
  }

  // The number of `name`, whose hash is `hash`, or -1.
  int32_t find(std::string_view name, uint64_t hash) const;
  // Adds `name`, which the table does not hold, with `number`.
  void add(std::string_view name, uint64_t hash, int32_t number);
  std::size_t size() const { return entries_.size(); }
  // The name of the entry added `index`-th.
  std::string_view nameAt(std::size_t index) const {
    const Entry& entry = entries_[index];
    return std::string_view(bytes_.data() + entry.offset, entry.size);
  }
  int32_t numberAt(std::size_t index) const { return entries_[index].number; }

 private:
  struct Entry {
    uint64_t hash;
    uint32_t offset;  // of the name in bytes_
    uint32_t size;
    int32_t number;
  };
  void place(std::size_t index);

  std::vector<Entry> entries_;
  std::vector<int32_t> buckets_;  // -1, or an index into entries_
  std::string bytes_;
};
