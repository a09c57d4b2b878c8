// The braces of a stylesheet as CSS reads them, for the required-block cut and
// the stylesheet findings alike: "/* ... */" comments and strings are
// skipped, and every other "{" and "}" is a counted brace.
#pragma once

#include <cstddef>
#include <string>

// Walks the counted braces of a text from a position on. A comment runs from
// "/*" through the first "*/" after it, or to the end of the text; a string
// from a '"' or "'" through the next same quote that no "\" stands before, or
// up to the next line feed. The scan starts outside both.
class BraceScan {
 public:
  // Scans `text`, which must outlive the scan, from `from` on.
  BraceScan(const std::string& text, std::size_t from) : text_(text), at_(from) {}

  // The position of the next counted brace, after the one returned before;
  // npos at the end of the text.
  std::size_t next();

 private:
  const std::string& text_;
  std::size_t at_;
};
