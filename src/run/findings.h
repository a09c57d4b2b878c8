// The tests behind the findings of a checking run
// (Generator::reportVariantFindings, Generator::reportStylesheetFindings),
// on plain texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The three bytes of the UTF-8 byte order mark.
extern const char kByteOrderMark[];

bool startsWithByteOrderMark(const std::string& text);

// The position of the first well-formed UTF-8 sequence of two to four bytes
// at or after `from` (overlong forms, surrogates and code points beyond
// U+10FFFF are not well-formed), or npos.
std::size_t findUtf8Sequence(const std::string& text, std::size_t from = 0);

// The 1-based number of the line of `text` that holds the byte at `position`.
int32_t lineOf(const std::string& text, std::size_t position);

// A block marker that expansion cannot pair: a begin marker without an end
// marker after it, or an end marker without a begin marker before it.
struct UnpairedMarker {
  std::string name;
  std::size_t position;
  bool begin;
};

// The unpaired block markers of `templateText`, in text order. Expansion
// pairs a name's first begin marker with its first end marker, again and
// again; so does this: a begin marker left over, or an end marker that comes
// before the first begin marker left, is unpaired.
std::vector<UnpairedMarker> unpairedBlockMarkers(const std::string& templateText);

// The position in `content` of the first line that reads back other than it
// was written, because it ends in a blank, a tab or a carriage return, begins
// with a tab, a carriage return, or is a last line without its line feed; npos
// when `content` reads back unchanged.
std::size_t findUnstableLine(const std::string& content);

// True when `text` holds nothing but blanks, tabs, carriage returns and line
// feeds.
bool isBlank(const std::string& text);

// The position of the first "/*" in `block` that has no "*/" after it, or
// npos.
std::size_t findUnclosedComment(const std::string& block);
