#include "stylesheet/brace_scan.h"

#include <string>

std::size_t BraceScan::next() {
  const std::size_t size = text_.size();
  while (at_ < size) {
    const std::size_t found = text_.find_first_of("{}/\"'", at_);
    if (found == std::string::npos) break;
    const char byte = text_[found];
    at_ = found + 1;
    if (byte == '{' || byte == '}') return found;
    if (byte == '/') {
      if (at_ < size && text_[at_] == '*') {
        const std::size_t close = text_.find("*/", at_ + 1);
        at_ = close == std::string::npos ? size : close + 2;
      }
      continue;
    }
    // A string: what ends it is a line feed or its own quote, unless a
    // backslash escapes the quote.
    const char ends[] = {byte, '\n', '\0'};
    for (;;) {
      const std::size_t end = text_.find_first_of(ends, at_);
      if (end == std::string::npos) {
        at_ = size;
        break;
      }
      at_ = end + 1;
      if (text_[end] == '\n' || text_[end - 1] != '\\') break;
    }
  }
  at_ = size;
  return std::string::npos;
}

BraceTable::BraceTable(const std::string& text)
    : first_(text.size() + 1, std::string::npos), unmatched_(text.size() + 1, std::string::npos) {
  const std::size_t size = text.size();
  const std::size_t none = std::string::npos;
  // While the pass stands at `at`: the nearest "*/" that begins at `at` + 2 or
  // later, where a comment opened at `at` closes; and for each quote the
  // nearest byte from `at` + 1 on that ends a string of it opened at `at` (a
  // line feed, or the quote where no "\" stands before it).
  std::size_t commentClose = none;
  std::size_t doubleQuoteEnd = none;
  std::size_t singleQuoteEnd = none;
  for (std::size_t at = size; at-- > 0;) {
    if (at + 3 < size && text[at + 2] == '*' && text[at + 3] == '/') commentClose = at + 2;
    if (at + 1 < size) {
      const char byte = text[at + 1];
      const bool escaped = text[at] == '\\';
      if (byte == '\n' || (byte == '"' && !escaped)) doubleQuoteEnd = at + 1;
      if (byte == '\n' || (byte == '\'' && !escaped)) singleQuoteEnd = at + 1;
    }
    const char byte = text[at];
    if (byte == '{') {
      first_[at] = at;
      // Its own count goes back to 0 where the scan after it first goes
      // below 0; the scan from there goes below 0 once more.
      const std::size_t close = unmatched_[at + 1];
      unmatched_[at] = close == none ? none : unmatched_[close + 1];
      continue;
    }
    if (byte == '}') {
      first_[at] = unmatched_[at] = at;
      continue;
    }
    // Where the step from `at` ends, the scan goes on as one started there.
    std::size_t step = at + 1;
    if (byte == '/' && at + 1 < size && text[at + 1] == '*') {
      step = commentClose == none ? size : commentClose + 2;
    } else if (byte == '"' || byte == '\'') {
      const std::size_t end = byte == '"' ? doubleQuoteEnd : singleQuoteEnd;
      step = end == none ? size : end + 1;
    }
    first_[at] = first_[step];
    unmatched_[at] = unmatched_[step];
  }
}
