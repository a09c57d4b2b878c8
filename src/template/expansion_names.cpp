/*
 * An open-addressing index over entries kept in the order they were added: buckets hold entry
 * positions, and a lookup walks the same buckets as an insertion. Nothing is ever removed, so the
 * first empty bucket ends a search.
 */
#include "template/expansion_names.h"

#include <algorithm>

int32_t NameTable::find(std::string_view name, uint64_t hash) const {
  if (buckets_.empty()) return -1;
  // Bucket counts are powers of two, so the mask wraps the probe around.
  const std::size_t mask = buckets_.size() - 1;
  for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
    const int32_t index = buckets_[at];
    if (index < 0) return -1;
    const Entry& entry = entries_[static_cast<std::size_t>(index)];
    if (entry.hash == hash && entry.size == name.size() &&
        sameBytes(bytes_.data() + entry.offset, name.data(), name.size())) {
      return entry.number;
    }
  }
}

void NameTable::reserve(std::size_t names) {
  entries_.reserve(names);
  bytes_.reserve(16 * names);
  // For 100 names this gives 256 buckets, which add keeps up to 128 entries.
  std::size_t buckets = 64;
  while (buckets < 2 * names) buckets *= 2;
  if (buckets <= buckets_.size()) return;
  buckets_.assign(buckets, -1);
  for (std::size_t i = 0; i < entries_.size(); ++i) place(i);
}

void NameTable::add(std::string_view name, uint64_t hash, int32_t number) {
  // Made before the append, while the size of bytes_ is still the new name's offset.
  entries_.push_back(
      {hash, static_cast<uint32_t>(bytes_.size()), static_cast<uint32_t>(name.size()), number});
  bytes_.append(name);
  // At most half full.
  if (2 * entries_.size() > buckets_.size()) {
    buckets_.assign(std::max<std::size_t>(64, 2 * buckets_.size()), -1);
    for (std::size_t i = 0; i < entries_.size(); ++i) place(i);
  } else {
    place(entries_.size() - 1);
  }
}

// Needs a free bucket, or the probe would never end.
void NameTable::place(std::size_t index) {
  const std::size_t mask = buckets_.size() - 1;
  std::size_t at = entries_[index].hash & mask;
  while (buckets_[at] >= 0) at = (at + 1) & mask;
  buckets_[at] = static_cast<int32_t>(index);
}
