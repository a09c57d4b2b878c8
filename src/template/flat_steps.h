// The steps of expansion on a page held as one string. Expansion works on a
// token page; a page that grows past ExpansionLimits::flatBytes (only a value
// that multiplies the page gets there) goes on with these steps instead, whose
// memory is the page's bytes and no more.
#pragma once

#include <cstdint>
#include <string>

#include "tables.h"

// Replaces every occurrence of `form` in `page` by `replacement`, as
// replaceAll does. Raises "tul nagy lap: " + `pagePath` first when the result
// would exceed `pageBytes`.
void replaceFormsInFlatPage(std::string& page, const std::string& form,
                            const std::string& replacement, int64_t pageBytes,
                            const char* pagePath);

// What a kept block of `name` leaves of its inner text `blockText`, in
// place: the first marker of the name filled with `value`'s whole text and,
// with `optionList`, the listed option lines dropped.
void fillKeptBlock(std::string& blockText, const std::string& name, const PlaceholderValue& value,
                   const PlaceholderValue* optionList);

// Replaces the first block of `name` by what `value` keeps of it (its inner
// text with the first marker filled and, with `optionList`, the listed option
// lines dropped; nothing for a discovered entry). Returns false, changing
// nothing, when a block marker is missing or the first end marker comes
// first. Raises "tul nagy lap: " + `pagePath` when the result would exceed
// `pageBytes`.
bool replaceBlockInFlatPage(std::string& page, const std::string& name,
                            const PlaceholderValue& value, const PlaceholderValue* optionList,
                            int64_t pageBytes, const char* pagePath);
