#include "text/string_utils.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "generator.h"
#include "page_syntax.h"

namespace {

const char kDefaultTrimSet[] = " \t\n";

}  // namespace

void splitString(TextList& parts, const std::string& text, const char* separators, bool keepEmpty) {
  // `text` must not be an element of `parts`, which is emptied before `text` is read.
  parts.clear();
  std::string field;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // strchr also finds the zero that ends `separators`, so a zero byte in the text has to be
    // excluded first.
    if (c != '\0' && std::strchr(separators, c) != nullptr) {
      if (keepEmpty || !field.empty()) {
        parts.push_back(field);
        field.clear();
      }
    } else {
      field += c;
      // Only a text that ends in an ordinary byte has a field left over: "a;b" adds "b" here, "a;"
      // adds nothing.
      if (i + 1 == text.size()) parts.push_back(field);
    }
  }
}

std::string joinStrings(const TextList& parts, const char* separator, int first, int end) {
  if (end == -1) end = static_cast<int>(parts.size());
  std::string result;
  for (int i = first; i < end; ++i) {
    result += parts[i];
    if (i != end - 1) result += separator;
  }
  return result;
}

bool replaceAll(std::string& text, const char* from, const char* to) {
  std::size_t fromLength = std::strlen(from);
  // An empty pattern would be found at `done` again and again, and the loop would not end.
  if (fromLength == 0) return false;
  std::size_t at = text.find(from, 0, fromLength);
  if (at == std::string::npos) return false;
  // The scan goes on after the inserted text, which is the same as going on
  // after the match in the original: so the result is built in one pass.
  std::string result;
  result.reserve(text.size());
  std::size_t done = 0;
  for (; at != std::string::npos; at = text.find(from, done, fromLength)) {
    result.append(text, done, at - done);
    result += to;
    done = at + fromLength;
  }
  result.append(text, done, std::string::npos);
  text.swap(result);
  return true;
}

void collapseLineFeedRuns(std::string& text) {
  std::size_t kept = 0;
  std::size_t run = 0;
  // `kept` never passes the byte being read, so writing in place destroys nothing unread.
  for (char c : text) {
    run = c == '\n' ? run + 1 : 0;
    if (run <= 2) text[kept++] = c;
  }
  text.resize(kept);
}

std::string trim(std::string& text, const char* set) {
  if (set == nullptr) set = kDefaultTrimSet;
  trimLeft(text, set);
  trimRight(text, set);
  return text;
}

void trimLeft(std::string& text, const char* set) {
  // For a text made only of `set` bytes the search gives npos, which erases everything.
  text.erase(0, text.find_first_not_of(set));
}

void trimRight(std::string& text, const char* set) {
  // "not found" plus 1 is 0: a text made only of `set` bytes is erased whole.
  text.erase(text.find_last_not_of(set) + 1);
}

void toLowerCase(std::string& text) {
  for (char& c : text) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
}

bool isBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

namespace {

// The line feeds of [from, to). Counted a chunk of 255 bytes at a time into
// one byte, a loop that the compiler turns into one over whole registers of
// bytes; numbering the findings of a large template costs a pass over it.
int32_t lineFeedsIn(const char* from, const char* to) {
  std::size_t count = 0;
  for (; to - from >= 255; from += 255) {
    unsigned char inChunk = 0;
    for (int i = 0; i < 255; ++i) inChunk += from[i] == '\n' ? 1 : 0;
    count += inChunk;
  }
  for (; from != to; ++from) count += *from == '\n' ? 1 : 0;
  return static_cast<int32_t>(count);
}

}  // namespace

int32_t lineOf(const std::string& text, std::size_t position) {
  const std::size_t end = std::min(position, text.size());
  return 1 + lineFeedsIn(text.data(), text.data() + end);
}

int32_t LineCounter::lineOf(std::size_t position) {
  const std::size_t end = std::min(position, text_.size());
  if (end < counted_) return ::lineOf(text_, position);
  line_ += lineFeedsIn(text_.data() + counted_, text_.data() + end);
  counted_ = end;
  return line_;
}

void copyIntoPathBuffer(PathBuffer& buffer, const char* source) {
  std::size_t length = std::strlen(source);
  // The closing zero needs a place too, hence >= and not >.
  if (length >= PathBuffer::kSize) platform::raisePathTooLong(source);
  std::memcpy(buffer.text, source, length + 1);
}

void appendToPathBuffer(PathBuffer& buffer, const char* source) {
  std::size_t have = std::strlen(buffer.text);
  std::size_t length = std::strlen(source);
  if (have + length >= PathBuffer::kSize) platform::raisePathTooLong(buffer.str() + source);
  std::memcpy(buffer.text + have, source, length + 1);
}

bool Generator::isIdentifier(const std::string& text) {
  return !text.empty() && text.find_first_not_of(syntax::kNameCharacters) == std::string::npos;
}

std::string Generator::pathWithSuffix(const char* path, const char* suffix) {
  PathBuffer buffer;
  copyIntoPathBuffer(buffer, path);
  platform::pathRemoveExtension(buffer);
  if (*suffix != '\0') {
    appendToPathBuffer(buffer, ".");
    appendToPathBuffer(buffer, suffix);
  }
  // The extension comes from `path`, as the buffer has lost its own: x.tar.htp becomes x.tar, then
  // x.tar.eng, then x.tar.eng.htp.
  appendToPathBuffer(buffer, platform::pathFindExtension(path));
  return buffer.str();
}

std::string Generator::numberText(int32_t value) {
  // The longest value, -2147483648, takes 11 characters and the closing zero.
  char digits[16];
  std::snprintf(digits, sizeof digits, "%d", static_cast<int>(value));
  return digits;
}
