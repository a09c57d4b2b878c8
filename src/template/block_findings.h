// The findings of a template's block markers: where each name's markers
// stand, and the markers that expansion cannot pair. The names and option
// values read the markers from here too (name_findings.h,
// option_findings.h), so that a template is searched for them once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Where the markers of one kind stand in a template, by name: the names in
// byte order, each with its positions in text order, all kept in three
// arrays rather than a node and an array a name. The names view the
// template, which must outlive them.
class MarkerPositions {
 public:
  MarkerPositions() = default;
  // Of the markers (name, position) of the kind, in any order.
  explicit MarkerPositions(std::vector<std::pair<std::string_view, std::size_t>> found);

  // The positions of one name, in text order.
  class Range {
   public:
    Range(const std::size_t* first, const std::size_t* last) : first_(first), last_(last) {}
    const std::size_t* begin() const { return first_; }
    const std::size_t* end() const { return last_; }
    bool empty() const { return first_ == last_; }
    std::size_t size() const { return static_cast<std::size_t>(last_ - first_); }
    std::size_t operator[](std::size_t i) const { return first_[i]; }
    std::size_t front() const { return *first_; }
    std::size_t back() const { return last_[-1]; }

   private:
    const std::size_t* first_;
    const std::size_t* last_;
  };

  // How many names have a marker of the kind.
  std::size_t size() const { return names_.size(); }
  // The `i`-th of those names in byte order, and its positions.
  std::string_view name(std::size_t i) const { return names_[i]; }
  Range positions(std::size_t i) const;
  // The positions of `name`: empty where it has no marker of the kind.
  Range of(std::string_view name) const;
  bool has(std::string_view name) const { return !of(name).empty(); }
  // The positions of `name` as an array; as a map's at, std::out_of_range
  // where it has none.
  std::vector<std::size_t> at(std::string_view name) const;

 private:
  std::vector<std::string_view> names_;  // distinct, in byte order
  std::vector<uint64_t> heads_;          // of each name, its first eight bytes (block_findings.cpp)
  // The positions of names_[i] are positions_[starts_[i]] up to
  // positions_[starts_[i + 1]].
  std::vector<std::size_t> starts_{0};
  std::vector<std::size_t> positions_;
};

// Where the block markers of a template stand: the positions of each name's
// begin markers, and of its end markers.
struct BlockMarkers {
  MarkerPositions begins, ends;
};

// Every block marker of `templateText`, both kinds found in one pass.
BlockMarkers findBlockMarkers(std::string_view templateText);

// A block marker that expansion cannot pair: a begin marker without an end
// marker after it, or an end marker without a begin marker before it.
struct UnpairedMarker {
  std::string name;
  std::size_t position;
  bool begin;
};

// The unpaired block markers of a template whose markers are `markers`, in
// text order. Expansion pairs a name's first begin marker with its first end
// marker, again and again; so does this: a begin marker left over, or an end
// marker that comes before the first begin marker left, is unpaired.
std::vector<UnpairedMarker> unpairedBlockMarkers(const BlockMarkers& markers);

// The same, of the markers of `templateText`.
std::vector<UnpairedMarker> unpairedBlockMarkers(const std::string& templateText);
