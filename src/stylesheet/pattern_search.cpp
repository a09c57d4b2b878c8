#include "stylesheet/pattern_search.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

bool insideSpan(const TextSpans& spans, std::size_t position) {
  // The first span that ends after the position is the only one that may
  // hold it: spans do not overlap.
  auto span = std::upper_bound(
      spans.begin(), spans.end(), position,
      [](std::size_t at, const std::pair<std::size_t, std::size_t>& s) { return at < s.second; });
  return span != spans.end() && span->first <= position;
}

class PatternSearch::Automaton {
 public:
  virtual ~Automaton() = default;
  virtual std::vector<std::size_t> firstIn(const std::string& text, const TextSpans& spans,
                                           const Accept& accept) const = 0;
};

namespace {

// The trie of the patterns with its failure links. Its nodes are numbered
// level by level, the root 0 first, so that the children of a node are
// consecutive, in increasing order of their byte. `Index` numbers the nodes:
// there are at most as many as the patterns have bytes, plus the root.
template <typename Index>
class Trie final : public PatternSearch::Automaton {
 public:
  explicit Trie(const std::vector<std::string>& patterns);
  std::vector<std::size_t> firstIn(const std::string& text, const TextSpans& spans,
                                   const PatternSearch::Accept& accept) const override;

 private:
  // A node: the bytes on its path are a start of some pattern.
  struct Node {
    Index firstChild = 0;    // its children: firstChild up to the next node's firstChild
    Index fail = 0;          // the longest proper suffix of its path that is a node
    Index output = 0;        // the nearest node on the fail chain that ends a pattern, or 0
    Index depth = 0;         // the length of its path
    unsigned char byte = 0;  // the last byte of its path
    bool ends = false;       // a pattern ends here
  };

  Index childrenEnd(Index node) const {
    return node + 1 < nodes_.size() ? nodes_[node + 1].firstChild
                                    : static_cast<Index>(nodes_.size());
  }
  // The child of `node` by `byte`, or 0 when it has none.
  Index child(Index node, unsigned char byte) const;
  void linkFailures();

  std::vector<Node> nodes_;
  std::vector<Index> nodeOfPattern_;  // 0 for the empty pattern
};

template <typename Index>
Trie<Index>::Trie(const std::vector<std::string>& patterns) : nodeOfPattern_(patterns.size(), 0) {
  // Sorted, the patterns that start with a node's path are consecutive, and
  // those of each of its children are consecutive within them, in the order
  // of the children's bytes (strings compare their bytes as unsigned).
  std::vector<std::size_t> order;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < patterns.size(); ++i) {
    if (patterns[i].empty()) continue;
    order.push_back(i);
    bytes += patterns[i].size();
  }
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return patterns[a] < patterns[b]; });
  auto byteAt = [&](std::size_t k, std::size_t depth) {
    return static_cast<unsigned char>(patterns[order[k]][depth]);
  };

  // The patterns order[first, second) of each node, while the trie grows.
  std::vector<std::pair<Index, Index>> range{{0, static_cast<Index>(order.size())}};
  nodes_.reserve(bytes + 1);
  nodes_.emplace_back();
  for (Index v = 0; v < nodes_.size(); ++v) {
    const Index depth = nodes_[v].depth;
    Index lo = range[v].first;
    const Index hi = range[v].second;
    nodes_[v].firstChild = static_cast<Index>(nodes_.size());
    // A pattern that ends here sorts before the ones that go on.
    for (; lo < hi && patterns[order[lo]].size() == depth; ++lo) {
      nodeOfPattern_[order[lo]] = v;
      nodes_[v].ends = true;
    }
    while (lo < hi) {
      const unsigned char byte = byteAt(lo, depth);
      Index next = lo + 1;
      while (next < hi && byteAt(next, depth) == byte) ++next;
      Node node;
      node.depth = depth + 1;
      node.byte = byte;
      nodes_.push_back(node);
      range.emplace_back(lo, next);
      lo = next;
    }
  }
  linkFailures();
}

template <typename Index>
Index Trie<Index>::child(Index node, unsigned char byte) const {
  Index lo = nodes_[node].firstChild, hi = childrenEnd(node);
  const Index end = hi;
  while (lo < hi) {
    const Index mid = lo + (hi - lo) / 2;
    if (nodes_[mid].byte < byte) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  return lo < end && nodes_[lo].byte == byte ? lo : 0;
}

template <typename Index>
void Trie<Index>::linkFailures() {
  // Level by level: a node's fail node is shallower, so its links are known.
  for (Index v = 0; v < nodes_.size(); ++v) {
    for (Index u = nodes_[v].firstChild; u < childrenEnd(v); ++u) {
      Index fail = 0;
      if (v != 0) {
        for (Index f = nodes_[v].fail;; f = nodes_[f].fail) {
          const Index next = child(f, nodes_[u].byte);
          if (next != 0) {
            fail = next;
            break;
          }
          if (f == 0) break;
        }
      }
      nodes_[u].fail = fail;
      nodes_[u].output = nodes_[fail].ends ? fail : nodes_[fail].output;
    }
  }
}

template <typename Index>
std::vector<std::size_t> Trie<Index>::firstIn(const std::string& text, const TextSpans& spans,
                                              const PatternSearch::Accept& accept) const {
  // first[v]: the first accepted occurrence of the patterns that end at v.
  std::vector<std::size_t> first(nodes_.size(), std::string::npos);
  std::size_t open = 0;  // the pattern nodes still without one
  for (const Node& node : nodes_) open += node.ends ? 1 : 0;
  // The output chains, with the nodes that have their occurrence cut out as
  // they are passed, so that no chain is walked through them twice.
  std::vector<Index> skip(nodes_.size());
  for (std::size_t v = 0; v < nodes_.size(); ++v) skip[v] = nodes_[v].output;
  auto pending = [&](Index v) {
    Index found = v;
    while (found != 0 && first[found] != std::string::npos) found = skip[found];
    while (v != found) {
      const Index next = skip[v];
      skip[v] = found;
      v = next;
    }
    return found;
  };

  for (const auto& span : spans) {
    // A match never reaches across the start of a span.
    Index state = 0;
    const std::size_t end = std::min(span.second, text.size());
    for (std::size_t at = span.first; at < end && open != 0; ++at) {
      const unsigned char byte = static_cast<unsigned char>(text[at]);
      for (;;) {
        const Index next = child(state, byte);
        if (next != 0) {
          state = next;
          break;
        }
        if (state == 0) break;
        state = nodes_[state].fail;
      }
      // Every pattern that ends at `at` lies on the output chain of `state`.
      for (Index v = pending(nodes_[state].ends ? state : nodes_[state].output); v != 0;
           v = pending(nodes_[v].output)) {
        const std::size_t position = at + 1 - nodes_[v].depth;
        if (!accept || accept(position, nodes_[v].depth)) {
          first[v] = position;
          --open;
        }
      }
    }
  }

  std::vector<std::size_t> found;
  found.reserve(nodeOfPattern_.size());
  for (Index node : nodeOfPattern_) found.push_back(node == 0 ? std::string::npos : first[node]);
  return found;
}

}  // namespace

PatternSearch::PatternSearch(const std::vector<std::string>& patterns) {
  std::size_t bytes = 0;
  for (const std::string& pattern : patterns) bytes += pattern.size();
  // Four bytes a node number while they count every node and the root.
  if (bytes < std::numeric_limits<std::uint32_t>::max()) {
    automaton_ = std::make_unique<Trie<std::uint32_t>>(patterns);
  } else {
    automaton_ = std::make_unique<Trie<std::size_t>>(patterns);
  }
}

PatternSearch::~PatternSearch() = default;

std::vector<std::size_t> PatternSearch::firstIn(const std::string& text, const TextSpans& spans,
                                                const Accept& accept) const {
  return automaton_->firstIn(text, spans, accept);
}
