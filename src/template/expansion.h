// Template expansion with explicit bounds on its nested passes and on the
// page's size. Generator::expandTemplate is this expansion with
// kExpansionLimits.
#pragma once

#include <cstdint>
#include <string>

#include "config/tables.h"

// Every block replacement starts a nested pass over all entries; a value text
// that re-creates the block it fills would nest without end, and one that
// holds its own marker twice doubles the page at every pass. Expansion stops
// with the program's error instead once a nested pass would reach `depth`
// (the outermost pass being depth 0), once the block replacements of one page
// reach `blockReplacements`, or once the page text would grow past
// `pageBytes`.
//
// Expansion works on a token page, which costs up to some ten times the
// page's bytes. Once its tokens take more than `tokenBytes` of memory (only a
// value that multiplies the page gets there) expansion goes on with the page
// as one string (flat_steps.h), whose memory is the page's bytes. The
// results are the same either way.
struct ExpansionLimits {
  int32_t depth;
  int64_t blockReplacements;
  int64_t pageBytes;
  int64_t tokenBytes = int64_t{1} << 26;
};

constexpr ExpansionLimits kExpansionLimits{10000, 1000000, int64_t{1} << 28};

// Expands `pageText` in place with the entries of `table`, as
// Generator::expandTemplate does, within `limits`. Raises
// "tul mely beagyazas: " + the name of the entry whose block replacement
// reached a nesting limit, and "tul nagy lap: " + `pagePath` when the page
// text would exceed limits.pageBytes (a template already larger fails at
// once). Entry names are empty or made of name characters, as in every table
// that the configuration reader and discovery build.
void expandTemplateWithin(const PlaceholderTable& table, std::string& pageText,
                          const ExpansionLimits& limits, const char* pagePath);
