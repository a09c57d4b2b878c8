#include "template/block_findings.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "page_syntax.h"

namespace {

// The first eight bytes of `name` as a number whose order is theirs, zeros
// after a shorter name: names are sorted by it first, so that most
// comparisons of two names are one of two numbers.
uint64_t headOf(std::string_view name) {
  uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i) {
    head = head << 8 | (i < name.size() ? static_cast<unsigned char>(name[i]) : 0u);
  }
  return head;
}

}  // namespace

MarkerPositions::MarkerPositions(std::vector<std::pair<std::string_view, std::size_t>> found) {
  // Positions differ, so the order of name and position is the order of
  // names with each name's positions in text order. (A name holds no zero
  // byte, so that its head orders it as its bytes do.)
  struct Keyed {
    uint64_t head;
    std::string_view name;
    std::size_t position;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(found.size());
  for (const auto& [name, position] : found) keyed.push_back({headOf(name), name, position});
  std::sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.head != b.head) return a.head < b.head;
    if (a.name != b.name) return a.name < b.name;
    return a.position < b.position;
  });
  positions_.reserve(keyed.size());
  for (const auto& [head, name, position] : keyed) {
    if (names_.empty() || names_.back() != name) {
      if (!names_.empty()) starts_.push_back(positions_.size());
      names_.push_back(name);
      heads_.push_back(head);
    }
    positions_.push_back(position);
  }
  if (!names_.empty()) starts_.push_back(positions_.size());
}

MarkerPositions::Range MarkerPositions::positions(std::size_t i) const {
  return Range(positions_.data() + starts_[i], positions_.data() + starts_[i + 1]);
}

MarkerPositions::Range MarkerPositions::of(std::string_view name) const {
  // By the heads first, then among the names of the same head.
  const uint64_t head = headOf(name);
  const auto first = std::lower_bound(heads_.begin(), heads_.end(), head);
  std::size_t at = static_cast<std::size_t>(first - heads_.begin());
  while (at < names_.size() && heads_[at] == head && names_[at] < name) ++at;
  if (at == names_.size() || names_[at] != name) return Range(nullptr, nullptr);
  return positions(at);
}

std::vector<std::size_t> MarkerPositions::at(std::string_view name) const {
  const Range range = of(name);
  if (range.empty()) throw std::out_of_range("no marker of " + std::string(name));
  return std::vector<std::size_t>(range.begin(), range.end());
}

namespace {

// The start of the name that runs back from `at` over name characters to a
// marker's opening and its "$", or npos where none does or the name is
// empty.
std::size_t markerNameStart(std::string_view text, std::size_t at) {
  const std::string_view open = syntax::kMarkerOpen;
  std::size_t nameStart = at;
  while (nameStart > 0 && syntax::isNameCharacter(text[nameStart - 1])) --nameStart;
  if (nameStart == at || nameStart < open.size() + 1 || text[nameStart - 1] != syntax::kDollar ||
      text.substr(nameStart - 1 - open.size(), open.size()) != open) {
    return std::string_view::npos;
  }
  return nameStart;
}

// A marker left unpaired, before it is made a finding.
struct Unpaired {
  std::size_t position;
  std::string_view name;
  bool begin;
};

// Adds to `unpaired` the unpaired markers of `name`, whose begin markers
// stand at `b` and end markers at `e`.
void pairMarkers(std::string_view name, MarkerPositions::Range b, MarkerPositions::Range e,
                 std::vector<Unpaired>& unpaired) {
  std::size_t i = 0, k = 0;
  while (i < b.size() && k < e.size()) {
    if (e[k] < b[i]) {
      unpaired.push_back({e[k++], name, false});
    } else {
      ++i;
      ++k;
    }
  }
  for (; i < b.size(); ++i) unpaired.push_back({b[i], name, true});
  for (; k < e.size(); ++k) unpaired.push_back({e[k], name, false});
}

}  // namespace

BlockMarkers findBlockMarkers(std::string_view templateText) {
  static_assert(syntax::kBeginClose[0] == '_' && syntax::kEndClose[0] == '_',
                "both closes begin with the one byte searched for");
  std::vector<std::pair<std::string_view, std::size_t>> begins, ends;
  const char* text = templateText.data();
  const std::size_t size = templateText.size();
  // Both closes begin with "_", rarer in a page than any byte of the
  // opening: each "_" is a candidate, whose name runs back from it.
  for (const char* found = static_cast<const char*>(std::memchr(text, '_', size)); found;) {
    const std::size_t at = static_cast<std::size_t>(found - text);
    const std::string_view rest = templateText.substr(at);
    const bool begin = rest.substr(0, syntax::kBeginClose.size()) == syntax::kBeginClose;
    if (begin || rest.substr(0, syntax::kEndClose.size()) == syntax::kEndClose) {
      const std::size_t nameStart = markerNameStart(templateText, at);
      if (nameStart != std::string_view::npos) {
        (begin ? begins : ends)
            .emplace_back(templateText.substr(nameStart, at - nameStart),
                          nameStart - syntax::kMarkerOpen.size() - 1);
      }
    }
    found = at + 1 < size ? static_cast<const char*>(std::memchr(found + 1, '_', size - at - 1))
                          : nullptr;
  }
  return {MarkerPositions(std::move(begins)), MarkerPositions(std::move(ends))};
}

std::vector<UnpairedMarker> unpairedBlockMarkers(const BlockMarkers& markers) {
  // Paired and sorted as views of the names, which a template may have
  // tens of thousands of; made into findings once in order.
  std::vector<Unpaired> unpaired;
  const MarkerPositions::Range none(nullptr, nullptr);
  // The names of either kind, in order: the two walked side by side.
  const MarkerPositions& begins = markers.begins;
  const MarkerPositions& ends = markers.ends;
  std::size_t b = 0, e = 0;
  while (b < begins.size() || e < ends.size()) {
    if (e == ends.size() || (b < begins.size() && begins.name(b) < ends.name(e))) {
      pairMarkers(begins.name(b), begins.positions(b), none, unpaired);
      ++b;
    } else if (b == begins.size() || ends.name(e) < begins.name(b)) {
      pairMarkers(ends.name(e), none, ends.positions(e), unpaired);
      ++e;
    } else {
      pairMarkers(begins.name(b), begins.positions(b), ends.positions(e), unpaired);
      ++b;
      ++e;
    }
  }
  std::sort(unpaired.begin(), unpaired.end(),
            [](const Unpaired& x, const Unpaired& y) { return x.position < y.position; });
  std::vector<UnpairedMarker> found;
  found.reserve(unpaired.size());
  for (const Unpaired& marker : unpaired) {
    found.push_back({std::string(marker.name), marker.position, marker.begin});
  }
  return found;
}

std::vector<UnpairedMarker> unpairedBlockMarkers(const std::string& templateText) {
  return unpairedBlockMarkers(findBlockMarkers(templateText));
}
