// The @charset rule of a stylesheet that is written as UTF-8.
#pragma once

#include <string>

// When `stylesheet` begins with the bytes `@charset "` and its value runs to
// a next `"`, replaces that value by "UTF-8" unless it is utf-8 already (A to
// Z folded: isUtf8CharsetName). `stylesheet` is the text as decided
// (decideText), whose byte order mark is dropped: the rule is looked for at
// its first byte only. Every other byte stays, and so does `@charset` in any
// other form (another quote, other blanks, other letter case) or place.
// Returns true when the value was replaced.
bool rewriteCharsetRuleToUtf8(std::string& stylesheet);
