// The names of the dollar entries as a compact trie: walking a run of name
// characters down it meets exactly the names that are a prefix of the run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "page_syntax.h"

class NameTrie {
 public:
  // Builds the trie of `names`, whose ids are their positions. A name with a
  // byte that is no name character is left out: no run starts with it.
  explicit NameTrie(const std::vector<std::string_view>& names);

  // Calls `onName(id)` for every name that is a prefix of `run`, shortest
  // first.
  template <typename OnName>
  void forEachPrefix(std::string_view run, OnName onName) const {
    uint32_t node = 0;
    for (std::size_t i = 0;; ++i) {
      if (nodes_[node].id >= 0) onName(nodes_[node].id);
      if (i == run.size()) return;
      const uint32_t bit = characterBit(run[i]);
      const uint64_t children = nodes_[node].children;
      if (bit >= 63 || (children >> bit & 1) == 0) return;
      node = nodes_[node].firstChild + popcount(children & ((uint64_t{1} << bit) - 1));
    }
  }

 private:
  struct Node {
    uint64_t children = 0;  // one bit per name character that continues a name
    uint32_t firstChild = 0;
    int id = -1;
  };

  // 0 to 62 for the name characters in byte order, 63 for every other byte.
  static uint32_t characterBit(char c) {
    if (!syntax::isNameCharacter(c)) return 63;
    if (c >= '0' && c <= '9') return static_cast<uint32_t>(c - '0');
    if (c >= 'A' && c <= 'Z') return static_cast<uint32_t>(c - 'A' + 10);
    if (c == '_') return 36;
    return static_cast<uint32_t>(c - 'a' + 37);
  }
  static_assert(sizeof(syntax::kNameCharacters) - 1 == 63, "one bit per name character");

  // The bit count by halves, quarters and bytes: no call, whatever the
  // target's instruction set.
  static uint32_t popcount(uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0f0f0f0f0f0f0f0fu;
    return static_cast<uint32_t>((bits * 0x0101010101010101u) >> 56);
  }

  std::vector<Node> nodes_;
};
