// The finding of a template's option list: the values of IndexKihagy that no
// kept block offers, so that listing them leaves nothing out.
#pragma once

#include <string>
#include <vector>

#include "tables.h"

struct BlockMarkers;

// The values that the option list `optionList` names (split at blanks as the
// option filter splits it, each value once, in list order) whose option
// element ("<option value=\"" + value + "\">", A to Z in any case) begins no
// line that a kept block of `table` in `templateText` could hold. Read
// generously first, so that a value the page offers is never among them:
// every stretch from a kept name's first begin marker to its last end marker,
// and every configured text, counts as kept; a line counts as begun where
// only blanks, tabs and placeholder forms stand before it; an option element
// with a "$" before its ">" could be any. Each value that reading keeps is
// then confirmed: listed alone, it leaves the expanded page as it is.
std::vector<std::string> unmatchedOptionValues(const std::string& optionList,
                                               const PlaceholderTable& table,
                                               const std::string& templateText);

// The same, where the template's block markers are `markers`
// (template/block_findings.h), as findBlockMarkers finds them.
std::vector<std::string> unmatchedOptionValues(const std::string& optionList,
                                               const PlaceholderTable& table,
                                               const std::string& templateText,
                                               const BlockMarkers& markers);
