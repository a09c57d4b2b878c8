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

  // Room for `names` names without growing.
  void reserve(std::size_t names);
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
  // Whether the name of the entry added `index`-th is `name`.
  bool nameAtIs(std::size_t index, std::string_view name) const {
    const Entry& entry = entries_[index];
    return entry.size == name.size() &&
           sameBytes(bytes_.data() + entry.offset, name.data(), name.size());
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
  // Compared eight bytes at a time, the last eight overlapping the ones
  // before: names are short, and a call of memcmp costs more than they do.
  static bool sameBytes(const char* a, const char* b, std::size_t size) {
    if (size < 8) {
      for (std::size_t i = 0; i < size; ++i) {
        if (a[i] != b[i]) return false;
      }
      return true;
    }
    uint64_t x, y;
    for (std::size_t at = 0; at + 8 < size; at += 8) {
      std::memcpy(&x, a + at, 8);
      std::memcpy(&y, b + at, 8);
      if (x != y) return false;
    }
    std::memcpy(&x, a + size - 8, 8);
    std::memcpy(&y, b + size - 8, 8);
    return x == y;
  }

  std::vector<Entry> entries_;
  std::vector<int32_t> buckets_;  // -1, or an index into entries_
  std::string bytes_;
};
