// Template expansion with explicit bounds on its nested passes.
// Generator::expandTemplate is this expansion with kExpansionLimits.
#pragma once

#include <cstdint>
#include <string>

#include "config/tables.h"

// Every block replacement starts a nested pass over all entries; a value text
// that re-creates the block it fills would nest without end. Expansion stops
// with the program's error instead once a nested pass would reach `depth`
// (the outermost pass being depth 0), or once the block replacements of one
// page reach `blockReplacements`.
struct ExpansionLimits {
  int32_t depth;
  int64_t blockReplacements;
};

constexpr ExpansionLimits kExpansionLimits{10000, 1000000};

// Expands `pageText` in place with the entries of `table`, as
// Generator::expandTemplate does, within `limits`. Raises
// "tul mely beagyazas: " + the name of the entry whose block replacement
// reached a limit.
void expandTemplateWithin(const PlaceholderTable& table, std::string& pageText,
                          const ExpansionLimits& limits);
