// The steps of expansion on a page held as one string. Expansion works on a
// token page; a page that holds more "$" than ExpansionLimits::flatDollarForms
// (only a value that multiplies the page gets there) goes on with these steps
// instead, whose memory is the page's bytes and no more. Each of them
// searches the whole page, which the work counts.
//
// These steps search and replace on their own: they share no routine with the
// literal reference (expansion_reference.cpp), which the tests compare them
// with, so that a fault in one cannot hide behind the same fault in the other.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "tables.h"

// Replaces every occurrence of `form` in `page` by `replacement`, scanning on
// after each replacement, and returns how many it replaced. Raises
// "tul nagy lap: " + `pagePath` first, changing nothing, when the result
// would exceed `pageBytes`.
int64_t replaceFormsInFlatPage(std::string& page, const std::string& form,
                               std::string_view replacement, int64_t pageBytes,
                               const char* pagePath);

// What a kept block of `name` leaves of its inner text `blockText`, in
// place: the first marker of the name filled with `value`'s whole text and,
// with `optionList`, the listed option lines dropped. Returns whether a marker
// was filled.
bool fillKeptBlock(std::string& blockText, const std::string& name, const PlaceholderValue& value,
                   const PlaceholderValue* optionList);

// Replaces the first block of `name` by what `value` keeps of it (its inner
// text with the first marker filled and, with `optionList`, the listed option
// lines dropped; nothing for a discovered entry). Returns false, changing
// nothing, when a block marker is missing or the first end marker comes
// first; sets `filledMarker` to whether the block's marker was filled. Raises
// "tul nagy lap: " + `pagePath` when the result would exceed `pageBytes`.
bool replaceBlockInFlatPage(std::string& page, const std::string& name,
                            const PlaceholderValue& value, const PlaceholderValue* optionList,
                            int64_t pageBytes, const char* pagePath, bool& filledMarker);

// Shortens every run of three or more line feeds in `page` to two.
void shortenLineFeedRunsInFlatPage(std::string& page);
