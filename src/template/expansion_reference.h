// The literal template expansion, kept as the reference that the fast engine
// (expansion.cpp) is tested against: every pass searches the whole page text
// for every entry, exactly in the order of work. Built into the tests and the
// fuzz targets only, never into the shipped program.
#pragma once

#include <string>

#include "tables.h"
#include "template/expansion.h"

// Expands `pageText` in place with the entries of `table`, within `limits`,
// with the same results and errors as expandTemplateWithin.
void expandTemplateReference(const PlaceholderTable& table, std::string& pageText,
                             const ExpansionLimits& limits, const char* pagePath);
