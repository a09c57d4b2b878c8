// What a text's encoding makes of it, for the findings: UTF-8 that stays as
// it is, the punctuation of Windows-1250, and the lines where they stand.
// Each function reads its text once.
//
// A well-formed sequence of two or three bytes, all from A0 to FF, that is
// none of the characters the detection recognises may as well be ISO 8859-2
// letters and signs (E8 B9 BE is both "čšž" in ISO 8859-2 and the UTF-8 of
// U+8E7E): the findings report only UTF-8 that ISO 8859-2 text would not hold
// (findUnconvertedUtf8).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The position of the first well-formed UTF-8 sequence of two to four bytes
// at or after `from` (overlong forms, surrogates and code points beyond
// U+10FFFF are not well-formed), or npos.
std::size_t findUtf8Sequence(const std::string& text, std::size_t from = 0);

// The position of the first well-formed UTF-8 sequence at or after `from`
// that is reported as UTF-8: a character the detection recognises, a
// four-byte form, or a sequence that holds a byte from 80 to 9F; or npos.
std::size_t findUnconvertedUtf8(const std::string& text, std::size_t from = 0);

// The position of the first byte from 80 to 9F (hex) at or after `from` that
// is no part of a well-formed UTF-8 sequence, or npos. Such a byte is
// Windows-1250 punctuation (its quotation marks and dashes), and a control
// character in ISO 8859-2.
std::size_t findWindows1250Byte(const std::string& text, std::size_t from = 0);

// The encoding findings of a text read whole (a template, a text file): the
// lines are 0 where the text has no such finding.
struct TextEncodings {
  bool byteOrderMark = false;
  int32_t unconvertedUtf8Line = 0;  // its first reported UTF-8 after the mark
  int32_t windows1250Line = 0;      // its first Windows-1250 byte
};

// A template is copied into its page as it is: any UTF-8 in it stays.
TextEncodings templateEncodings(const std::string& templateText);

// A text file taken as UTF-8 (`takenAsUtf8`: detectEncoding says so) is
// converted, its leading byte order mark dropped: only the UTF-8 and the
// mark of one that is not taken so reach the page.
TextEncodings textFileEncodings(const std::string& content, bool takenAsUtf8);

// The encoding findings of the configuration, heard line by line as the
// reader reads it: the first line that holds reported UTF-8 the reader keeps
// as it is (the line is not taken as UTF-8), and the first line that holds a
// Windows-1250 byte; 0 where none does.
struct LineEncodings {
  int32_t unconvertedUtf8Line = 0;
  int32_t windows1250Line = 0;

  // A line that carries something, numbered and collapsed as the reader
  // reads it, before its conversion.
  void lineRead(int32_t number, const std::string& line);
};
