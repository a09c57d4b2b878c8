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
