#include "template/name_trie.h"

#include <algorithm>

NameTrie::NameTrie(const std::vector<std::string_view>& names) {
  struct Named {
    std::string_view name;
    int id;
  };
  std::vector<Named> sorted;
  for (std::size_t id = 0; id < names.size(); ++id) {
    const std::string_view name = names[id];
    if (std::none_of(name.begin(), name.end(), [](char c) { return characterBit(c) == 63; })) {
      sorted.push_back({name, static_cast<int>(id)});
    }
  }
  // Name characters sort by byte in the order of their bits, so the names
  // under one node lie side by side, grouped by their next character.
  auto byName = [](const Named& a, const Named& b) { return a.name < b.name; };
  if (!std::is_sorted(sorted.begin(), sorted.end(), byName)) {
    std::stable_sort(sorted.begin(), sorted.end(), byName);
  }

  // Breadth first, so that the children of every node lie side by side in
  // the order of their bits. Each node stands for the names in [first, last)
  // that share its prefix of `depth` bytes.
  struct Pending {
    std::size_t first, last, depth;
  };
  std::vector<Pending> pending{{0, sorted.size(), 0}};
  nodes_.emplace_back();
  for (std::size_t at = 0; at < pending.size(); ++at) {
    auto [first, last, depth] = pending[at];
    // A name that ends here is the first of the range; a repeated name keeps
    // its first id.
    while (first < last && sorted[first].name.size() == depth) {
      if (nodes_[at].id < 0) nodes_[at].id = sorted[first].id;
      ++first;
    }
    nodes_[at].firstChild = static_cast<uint32_t>(pending.size());
    while (first < last) {
      const char c = sorted[first].name[depth];
      std::size_t end = first;
      while (end < last && sorted[end].name[depth] == c) ++end;
      nodes_[at].children |= uint64_t{1} << characterBit(c);
      pending.push_back({first, end, depth + 1});
      nodes_.emplace_back();
      first = end;
    }
  }
}
