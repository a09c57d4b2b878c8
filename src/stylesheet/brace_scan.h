// The braces of a stylesheet as CSS reads them, for the required-block cut and
// the stylesheet findings alike: "/* ... */" comments and strings are
// skipped, and every other "{" and "}" is a counted brace. BraceScan walks
// them from one position; BraceTable answers for the scans from all positions
// of a text, for the cut, whose scans start at every block.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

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

// What a BraceScan of a text meets from every position at once, worked out in
// one pass from the text's end. A scan between two calls of next() is only
// where it stands, outside comments and strings; so the scan from a position
// is the step from there (a byte, a comment or a string) and then the scan
// from where that step ends, and each answer below is one lookup in what the
// pass has already worked out for the positions after it.
class BraceTable {
 public:
  // Works out the scans of `text`, which need not outlive the table.
  explicit BraceTable(const std::string& text);

  // What the first next() of a BraceScan(text, from) returns: the first
  // counted brace from `from` on, or npos. `from` is at most the text's size.
  std::size_t firstBrace(std::size_t from) const { return first_[from]; }

  // The counted "}" at which the count of a BraceScan(text, from) first goes
  // below 0, each counted "{" adding one and each counted "}" taking one; npos
  // where it never does. `from` is at most the text's size.
  std::size_t firstUnmatchedClose(std::size_t from) const { return unmatched_[from]; }

 private:
  std::vector<std::size_t> first_;
  std::vector<std::size_t> unmatched_;
};
