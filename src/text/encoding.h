// Telling UTF-8 text from 8-bit text.
#pragma once

#include <cstdint>
#include <string>

enum TextEncoding : int32_t {
  EncodingUndetermined = 0,  // the classification could not be made
  EncodingLatin2 = 2,        // ISO 8859-2, and the answer when no count exceeds 2
  EncodingDos852 = 3,        // code page 852, and the answer when all counts are 0
  EncodingUtf8 = 4,          // at least three recognised UTF-8 characters
  EncodingAnsel = 5,         // accents as separate diacritic bytes before the letter
};

// Classifies the bytes of `text` before its first zero byte by letting four
// candidate encodings count the characters they recognise. Changes nothing,
// prints nothing, raises nothing.
TextEncoding detectEncoding(const char* text);

// The three bytes of the UTF-8 byte order mark.
inline constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// True when `text` begins with the UTF-8 byte order mark.
inline bool startsWithByteOrderMark(const std::string& text) {
  return text.compare(0, 3, kByteOrderMark) == 0;
}
