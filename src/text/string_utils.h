// Small byte-string operations used throughout. They know nothing of
// encodings: a byte of 0x80 or above is an ordinary character that no set below
// contains. Set and pattern arguments are zero-terminated.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/platform.h"

using TextList = std::vector<std::string>;

// Replaces `parts` by the fields of `text` between the bytes of `separators`.
// With `keepEmpty` every separator ends one field, possibly empty; without it
// empty fields are dropped. A separator at the very end adds no empty field,
// and the empty text gives no field at all.
void splitString(TextList& parts, const std::string& text, const char* separators, bool keepEmpty);

// The texts of parts[first, end) with `separator` between them and none after
// the last; `end` -1 stands for the length of the list.
std::string joinStrings(const TextList& parts, const char* separator, int first = 0, int end = -1);

// Replaces every occurrence of `from` in `text` by `to`, scanning on after the
// inserted text, so occurrences never overlap and inserted text is not scanned
// again. Returns true when at least one replacement was made; an empty `from`
// replaces nothing.
bool replaceAll(std::string& text, const char* from, const char* to);

// Shortens every run of three or more line feeds to two, as repeating
// replaceAll(text, "\n\n\n", "\n\n") until it replaces nothing would, in one pass.
void collapseLineFeedRuns(std::string& text);

// Removes the bytes of `set` at both ends of `text` and returns a copy of the
// result. A null `set` stands for space, tab and line feed.
std::string trim(std::string& text, const char* set = nullptr);
void trimLeft(std::string& text, const char* set);
void trimRight(std::string& text, const char* set);

// Folds A to Z to a to z in place; every other byte stays.
void toLowerCase(std::string& text);

// True when `text` holds nothing but blanks, tabs, carriage returns and line
// feeds.
bool isBlank(const std::string& text);

// The end of the run of ASCII bytes (below 80) that starts at `at` in
// `text`: the position of the next byte from 80 on, or the text's end. Most
// of a page is ASCII, so it is passed over eight bytes at a time.
inline std::size_t asciiRunEnd(std::string_view text, std::size_t at) {
  while (at + 8 <= text.size()) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    if ((word & 0x8080808080808080u) != 0) break;
    at += 8;
  }
  while (at < text.size() && static_cast<unsigned char>(text[at]) < 0x80) ++at;
  return at;
}

// The 1-based number of the line of `text` that holds the byte at `position`.
int32_t lineOf(const std::string& text, std::size_t position);

// The line numbers of positions of one text, asked mostly in increasing
// order: each counted on from the one before, so that numbering every
// finding of a text reads it once. A position before the last one asked is
// counted from the start.
class LineCounter {
 public:
  explicit LineCounter(const std::string& text) : text_(text) {}
  int32_t lineOf(std::size_t position);

 private:
  const std::string& text_;
  std::size_t counted_ = 0;
  int32_t line_ = 1;
};

// Bounded copy and append of a zero-terminated text into a PathBuffer. Raise
// "tul hosszu utvonal: " + the path as it would have been formed when the result
// does not fit; the buffer is then unchanged.
void copyIntoPathBuffer(PathBuffer& buffer, const char* source);
void appendToPathBuffer(PathBuffer& buffer, const char* source);
