/*
 * Edits the stylesheet in place; each early return leaves it untouched.
 */
#include "stylesheet/charset_rule.h"

#include <string_view>

#include "text/charset_declaration.h"

bool rewriteCharsetRuleToUtf8(std::string& stylesheet) {
  constexpr std::string_view kOpen = "@charset \"";
  if (std::string_view(stylesheet).substr(0, kOpen.size()) != kOpen) return false;
  const std::size_t close = stylesheet.find('"', kOpen.size());
  if (close == std::string::npos) return false;
  // In `@charset "latin2"` the opening takes 10 bytes and the closing quote is at 16, so the
  // length is 6.
  const std::size_t length = close - kOpen.size();
  if (isUtf8CharsetName(std::string_view(stylesheet).substr(kOpen.size(), length))) return false;
  stylesheet.replace(kOpen.size(), length, "UTF-8");
  return true;
}
