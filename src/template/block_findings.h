// The findings of a template's block markers: where each name's markers
// stand, and the markers that expansion cannot pair. The names and option
// values read the markers from here too (name_findings.h,
// option_findings.h).
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

// Where the block markers of a template stand: name -> the positions of its
// begin markers, and of its end markers, each in text order.
struct BlockMarkers {
  std::map<std::string, std::vector<std::size_t>> begins, ends;
};

// Every block marker of `templateText`, found in one pass for each kind.
BlockMarkers findBlockMarkers(const std::string& templateText);

// A block marker that expansion cannot pair: a begin marker without an end
// marker after it, or an end marker without a begin marker before it.
struct UnpairedMarker {
  std::string name;
  std::size_t position;
  bool begin;
};

// The unpaired block markers of `templateText`, in text order. Expansion
// pairs a name's first begin marker with its first end marker, again and
// again; so does this: a begin marker left over, or an end marker that comes
// before the first begin marker left, is unpaired.
std::vector<UnpairedMarker> unpairedBlockMarkers(const std::string& templateText);
