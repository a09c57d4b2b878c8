#include "template/name_trie.h"

#include <algorithm>
#include <map>
#include <memory>

namespace {

struct BuildNode {
  int id = -1;
  std::map<uint32_t, std::unique_ptr<BuildNode>> children;  // by character bit
};

}  // namespace

NameTrie::NameTrie(const std::vector<std::string>& names) {
  BuildNode root;
  for (std::size_t id = 0; id < names.size(); ++id) {
    const std::string& name = names[id];
    if (std::any_of(name.begin(), name.end(), [](char c) { return characterBit(c) == 63; })) {
      continue;
    }
    BuildNode* node = &root;
    for (char c : name) {
      auto& child = node->children[characterBit(c)];
      if (!child) child = std::make_unique<BuildNode>();
      node = child.get();
    }
    node->id = static_cast<int>(id);
  }
  // Breadth first, so that the children of every node lie side by side in
  // the order of their bits.
  std::vector<const BuildNode*> order{&root};
  nodes_.emplace_back();
  for (std::size_t at = 0; at < order.size(); ++at) {
    const BuildNode* built = order[at];
    nodes_[at].id = built->id;
    nodes_[at].firstChild = static_cast<uint32_t>(order.size());
    for (const auto& [bit, child] : built->children) {
      nodes_[at].children |= uint64_t{1} << bit;
      order.push_back(child.get());
      nodes_.emplace_back();
    }
  }
}
