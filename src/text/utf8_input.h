// Reading an input file as UTF-8 text: each file is decided once, as a whole,
// to be UTF-8 or 8-bit text, and 8-bit text is converted to UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// What an input file was decided to be.
enum DecidedEncoding : int32_t {
  DecidedUtf8,         // well-formed UTF-8, used as it is
  DecidedIso8859_2,    // 8-bit text without a byte from 80 to 9F
  DecidedWindows1250,  // 8-bit text that holds a byte from 80 to 9F
};

// An input file's text as UTF-8, and what it was decided to be.
struct DecidedText {
  std::string utf8;           // the text without its byte order mark
  DecidedEncoding encoding;   // DecidedUtf8 when `utf8` is the file's own bytes
  bool byteOrderMarkDropped;  // the file began with EF BB BF
};

// The length of the well-formed UTF-8 sequence that starts at `at` in `text`:
// 1 for a byte below 80 (the zero byte too), 2 to 4 for a multi-byte sequence
// whose continuation bytes are all there and that is no overlong form, no
// surrogate (U+D800 to U+DFFF) and nothing above U+10FFFF; 0 for anything
// else, and when `at` is at or past the end.
std::size_t wellFormedUtf8Length(std::string_view text, std::size_t at);

// True when `text` is a run of well-formed UTF-8 sequences to its end; the
// empty text is.
bool isWellFormedUtf8(std::string_view text);

// The character that `byte` stands for in `encoding` (ISO 8859-2 or
// Windows-1250; DecidedUtf8 reads as ISO 8859-2). The five bytes that
// Windows-1250 leaves undefined (81, 83, 88, 90, 98) stand for U+0081, U+0083,
// U+0088, U+0090 and U+0098.
char32_t eightBitCharacter(DecidedEncoding encoding, unsigned char byte);

// `text` read as 8-bit text in `encoding` (as eightBitCharacter reads each
// byte), written as UTF-8. Every byte gives one character; bytes below 80
// stay as they are.
std::string eightBitToUtf8(std::string_view text, DecidedEncoding encoding);

// Decides the bytes of a whole input file: a leading byte order mark is
// dropped; when the rest is well-formed UTF-8 it is the text as it is;
// otherwise it is 8-bit text, Windows-1250 when it holds a byte from 80 to 9F
// and ISO 8859-2 when not, converted to UTF-8. An empty file, and a file that
// is only a mark, is UTF-8 with the empty text. A zero byte is a character
// like any other.
DecidedText decideText(std::string_view fileBytes);
