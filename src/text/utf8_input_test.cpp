/*
 * Checks how input bytes are judged as UTF-8 or 8-bit text and converted to UTF-8, from a single
 * sequence up to a whole file. The expected results come from sources apart from the tested
 * functions: cases written by hand, an encoder with a decoder that checks itself through it, and
 * two character tables. The small functions are tested first, then decideText, which has to agree
 * with them: the random test compares its result with eightBitToUtf8. The tests share only
 * constants and helpers without state, so they can run in any order.
 */
#include "text/utf8_input.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

using namespace std::string_literals;

namespace {

// The UTF-8 form of `code`, written out by its rule: up to 7 bits in one byte,
// 11 in two, 16 in three, 21 in four.
std::string utf8Of(uint32_t code) {
  std::string text;
  // The branches go by size of code only. A surrogate or a code above 10FFFF is written out like
  // any other, so callers that must not accept those have to rule them out themselves.
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    // The shift binds tighter than the bit-or, so the lead byte takes the bits above the lowest
    // six. For E1 that is C0 | 3 = C3, and the next line gives 80 | 21 = A1.
    text += static_cast<char>(0xC0 | code >> 6);
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    // For 20AC the three parts are 2, 02 and 2C, which gives the bytes E2 82 AC.
    text += static_cast<char>(0xE0 | code >> 12);
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    // For 1F4DA the four parts are 0, 1F, 13 and 1A, which gives F0 9F 93 9A, the bytes of the
    // books emoji case.
    text += static_cast<char>(0xF0 | code >> 18);
    text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
  return text;
}

// One question to wellFormedUtf8Length: `at` is a byte offset into `text`, and a `length` of 0
// means that no well-formed sequence starts there, whether the bytes are wrong, cut short, or `at`
// is at or past the end.
struct LengthCase {
  const char* what;
  std::string text;
  std::size_t at;
  std::size_t length;
};

TEST(Utf8InputTest, WellFormedLength) {
  // Two spellings here matter. A zero byte needs the "s" suffix, or the string would end before
  // it. An "A" after a hex escape is joined on separately, because "\xC3A" would be read as one
  // escape with three digits.
  const LengthCase cases[] = {
      {"empty text", "", 0, 0},
      {"past the end", "a", 1, 0},
      {"far past the end", "a", 9, 0},
      {"ASCII letter", "a", 0, 1},
      {"zero byte", "\0"s, 0, 1},
      {"DEL", "\x7F", 0, 1},
      {"lowest two-byte form", "\xC2\x80", 0, 2},
      {"highest two-byte form", "\xDF\xBF", 0, 2},
      {"overlong two-byte form C0", "\xC0\x80", 0, 0},
      {"overlong two-byte form C1", "\xC1\xBF", 0, 0},
      {"two-byte form cut at the end", "\xC3", 0, 0},
      {"two-byte lead before ASCII", "\xC3"s + "A", 0, 0},
      {"lone continuation byte", "\x80", 0, 0},
      {"continuation byte inside a form", "\xC3\xA1", 1, 0},
      {"at a later position", "ab\xC3\xA1", 2, 2},
      {"lowest three-byte form", "\xE0\xA0\x80", 0, 3},
      {"overlong three-byte form", "\xE0\x9F\xBF", 0, 0},
      {"last code before the surrogates", "\xED\x9F\xBF", 0, 3},
      {"first surrogate", "\xED\xA0\x80", 0, 0},
      {"last surrogate", "\xED\xBF\xBF", 0, 0},
      {"first code after the surrogates", "\xEE\x80\x80", 0, 3},
      {"highest three-byte form", "\xEF\xBF\xBF", 0, 3},
      {"the byte order mark", "\xEF\xBB\xBF", 0, 3},
      {"Czech letters in ISO 8859-2 form U+8E7E", "\xE8\xB9\xBE", 0, 3},
      {"three-byte form cut after two", "\xE2\x82", 0, 0},
      {"three-byte form with ASCII third byte", "\xE2\x82"s + "A", 0, 0},
      {"lowest four-byte form", "\xF0\x90\x80\x80", 0, 4},
      {"books emoji", "\xF0\x9F\x93\x9A", 0, 4},
      {"overlong four-byte form", "\xF0\x8F\xBF\xBF", 0, 0},
      {"four-byte form from F1", "\xF1\x80\x80\x80", 0, 4},
      {"highest code U+10FFFF", "\xF4\x8F\xBF\xBF", 0, 4},
      {"above U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
      {"lead F5", "\xF5\x80\x80\x80", 0, 0},
      {"lead FF", "\xFF", 0, 0},
      {"four-byte form cut after three", "\xF0\x9F\x93", 0, 0},
      {"four-byte form with ASCII fourth byte", "\xF1\x80\x80"s + "A", 0, 0},
      {"four-byte form with ASCII third byte", "\xF1\x80"s + "AA", 0, 0},
  };
  for (const LengthCase& c : cases) {
    EXPECT_EQ(c.length, wellFormedUtf8Length(c.text, c.at)) << c.what;
  }
}

// The length of the well-formed sequence at the start of `bytes` by another
// route: decode by the lead's high bits alone, then accept only when the code
// is allowed and written back in its shortest form gives the same bytes.
std::size_t lengthByReencoding(const std::string& bytes) {
  // Plain char may be signed. Without the cast a byte from 80 up could turn negative, and the
  // comparisons and shifts below would sort it wrongly.
  const auto lead = static_cast<unsigned char>(bytes[0]);
  // Only the marker bits are looked at, so leads that can never be valid still get a length: C0
  // and C1 count as two bytes, F5 to F7 as four. The checks on the decoded code refuse them later.
  // Continuation bytes and F8 to FF get 0.
  const std::size_t length = lead < 0x80       ? 1
                             : lead >> 5 == 6  ? 2
                             : lead >> 4 == 14 ? 3
                             : lead >> 3 == 30 ? 4
                                               : 0;
  if (length == 0 || bytes.size() < length) return 0;
  // The mask keeps the payload bits of the lead: 1F for two bytes, 0F for three, 07 for four. One
  // byte is taken whole, since 7F >> 1 would drop a bit and turn "a" (61) into 21.
  uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) {
    const auto byte = static_cast<unsigned char>(bytes[k]);
    // A continuation byte has the top bits 10, so anything outside 80 to BF breaks the sequence.
    if (byte >> 6 != 2) return 0;
    // Each continuation byte adds six bits at the low end: C3 A1 starts as 3 and becomes 3 << 6 |
    // 21 = E1.
    code = code << 6 | (byte & 0x3F);
  }
  // These have to be refused here, because writing them back would not expose them: ED A0 80
  // decodes to D800 and F4 90 80 80 to 110000, and utf8Of gives the same bytes again for both.
  if ((code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  // This catches overlong forms: C0 AF decodes to 2F, which is written back as the single byte
  // "/", so the bytes differ and the length is 0.
  return utf8Of(code) == bytes.substr(0, length) ? length : 0;
}

// Every pair of a first and a second byte, with continuation bytes or ASCII
// after them.
TEST(Utf8InputTest, WellFormedLengthAgreesWithReencoding) {
  // Disagreements are gathered and compared once at the end, so a failure prints the offending
  // byte pairs together instead of one report for each of up to 327,680 inputs.
  std::vector<std::string> mismatches;
  // The tails take the lowest and the highest continuation bytes, then one that completes a
  // three-byte form but breaks a four-byte form at its last byte, then ASCII, then nothing, which
  // cuts the longer forms short.
  for (const char* tail : {"\x80\x80", "\xBF\xBF", "\x80\x41", "AA", ""}) {
    for (int first = 0; first < 256; ++first) {
      for (int second = 0; second < 256; ++second) {
        // The first two bytes are given as a list of characters, so a zero among them is kept as a
        // byte and does not end the string.
        const std::string bytes =
            std::string{static_cast<char>(first), static_cast<char>(second)} + tail;
        if (wellFormedUtf8Length(bytes, 0) != lengthByReencoding(bytes)) {
          mismatches.push_back(std::to_string(first) + " " + std::to_string(second) + " " + tail);
        }
      }
    }
  }
  EXPECT_EQ(std::vector<std::string>{}, mismatches);
}

TEST(Utf8InputTest, EveryCodeIsWellFormedInItsShortestForm) {
  std::vector<uint32_t> refused;
  // Below 30000 every code is tried. Above it the step of 63 keeps the run short, and being one
  // less than 64 it still moves the last six bits through all their values, so the final byte
  // varies from step to step.
  for (uint32_t code = 0; code <= 0x10FFFF; code += code < 0x30000 ? 1 : 0x3F) {
    // Surrogates are not characters that UTF-8 may hold, though utf8Of would write three bytes for
    // them.
    if (code >= 0xD800 && code <= 0xDFFF) continue;
    if (!isWellFormedUtf8(utf8Of(code))) refused.push_back(code);
  }
  EXPECT_EQ(std::vector<uint32_t>{}, refused);
}

TEST(Utf8InputTest, WellFormedText) {
  // Empty text counts as well-formed although wellFormedUtf8Length gives 0 for it: a 0 at the end
  // of the text is no error, only a 0 before the end is.
  EXPECT_TRUE(isWellFormedUtf8(""));
  EXPECT_TRUE(isWellFormedUtf8("plain ASCII\r\n"));
  EXPECT_TRUE(isWellFormedUtf8("a\0b"s));
  // Two-, three- and four-byte forms stand next to ASCII here, so the check has to move on by the
  // right length after each one.
  EXPECT_TRUE(isWellFormedUtf8("\xC5\x90rszentmikl\xC3\xB3s \xE2\x82\xAC \xF0\x9F\x93\x9A"));
  EXPECT_FALSE(isWellFormedUtf8("\xC3\xA1\xE1"));              // ISO 8859-2 after UTF-8
  EXPECT_FALSE(isWellFormedUtf8("\xC3\xA1\xC3"));              // cut at the end
  EXPECT_FALSE(isWellFormedUtf8("\xE2\x82\xAC\xF0\x9F\x93"));  // cut four-byte form
  EXPECT_FALSE(isWellFormedUtf8("ok\xED\xA0\x80"));            // surrogate
  EXPECT_FALSE(isWellFormedUtf8("\xC0\xAF"));                  // overlong "/"
  EXPECT_FALSE(isWellFormedUtf8("\xF4\x90\x80\x80"));          // above U+10FFFF
  EXPECT_FALSE(isWellFormedUtf8("\xC3\xA1\xA1"));              // stray continuation byte
}

// The characters of the bytes 80 to FF, as Python 3's codecs give them:
// bytes([b]).decode("iso8859_2") and bytes([b]).decode("cp1250"), where the
// five bytes cp1250 cannot decode (81, 83, 88, 90, 98) are set to their own
// number.
const uint16_t kPythonIso8859_2[128] = {
    0x0080, 0x0081, 0x0082, 0x0083, 0x0084, 0x0085, 0x0086, 0x0087,  // 80
    0x0088, 0x0089, 0x008A, 0x008B, 0x008C, 0x008D, 0x008E, 0x008F,  // 88
    0x0090, 0x0091, 0x0092, 0x0093, 0x0094, 0x0095, 0x0096, 0x0097,  // 90
    0x0098, 0x0099, 0x009A, 0x009B, 0x009C, 0x009D, 0x009E, 0x009F,  // 98
    0x00A0, 0x0104, 0x02D8, 0x0141, 0x00A4, 0x013D, 0x015A, 0x00A7,  // A0
    0x00A8, 0x0160, 0x015E, 0x0164, 0x0179, 0x00AD, 0x017D, 0x017B,  // A8
    0x00B0, 0x0105, 0x02DB, 0x0142, 0x00B4, 0x013E, 0x015B, 0x02C7,  // B0
    0x00B8, 0x0161, 0x015F, 0x0165, 0x017A, 0x02DD, 0x017E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};
// Indexed like the table above, by the byte less 80. From C0 up the two tables are equal, so only
// bytes from 80 to BF can show which encoding was used: A5 is 0104 here and 013D in the other.
const uint16_t kPythonCp1250[128] = {
    0x20AC, 0x0081, 0x201A, 0x0083, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x0088, 0x2030, 0x0160, 0x2039, 0x015A, 0x0164, 0x017D, 0x0179,  // 88
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x0098, 0x2122, 0x0161, 0x203A, 0x015B, 0x0165, 0x017E, 0x017A,  // 98
    0x00A0, 0x02C7, 0x02D8, 0x0141, 0x00A4, 0x0104, 0x00A6, 0x00A7,  // A0
    0x00A8, 0x00A9, 0x015E, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x017B,  // A8
    0x00B0, 0x00B1, 0x02DB, 0x0142, 0x00B4, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x00B8, 0x0105, 0x015F, 0x00BB, 0x013D, 0x02DD, 0x013E, 0x017C,  // B8
    0x0154, 0x00C1, 0x00C2, 0x0102, 0x00C4, 0x0139, 0x0106, 0x00C7,  // C0
    0x010C, 0x00C9, 0x0118, 0x00CB, 0x011A, 0x00CD, 0x00CE, 0x010E,  // C8
    0x0110, 0x0143, 0x0147, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x00D7,  // D0
    0x0158, 0x016E, 0x00DA, 0x0170, 0x00DC, 0x00DD, 0x0162, 0x00DF,  // D8
    0x0155, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x013A, 0x0107, 0x00E7,  // E0
    0x010D, 0x00E9, 0x0119, 0x00EB, 0x011B, 0x00ED, 0x00EE, 0x010F,  // E8
    0x0111, 0x0144, 0x0148, 0x00F3, 0x00F4, 0x0151, 0x00F6, 0x00F7,  // F0
    0x0159, 0x016F, 0x00FA, 0x0171, 0x00FC, 0x00FD, 0x0163, 0x02D9,  // F8
};

TEST(Utf8InputTest, EightBitTablesAgreeWithPython) {
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<unsigned char>(byte);
    // Bytes below 80 are their own character in both encodings and have no table entry; the test
    // keeps them from indexing before the start of the table.
    const char32_t iso = byte < 0x80 ? byte : kPythonIso8859_2[byte - 0x80];
    const char32_t cp = byte < 0x80 ? byte : kPythonCp1250[byte - 0x80];
    EXPECT_EQ(iso, eightBitCharacter(DecidedIso8859_2, b)) << "ISO 8859-2 byte " << byte;
    EXPECT_EQ(cp, eightBitCharacter(DecidedWindows1250, b)) << "Windows-1250 byte " << byte;
  }
}

TEST(Utf8InputTest, EveryByteConvertsToItsCharacter) {
  // Holds all 256 values in order, beginning with a zero byte, so a conversion that stopped at a
  // zero would return nothing.
  std::string allBytes;
  std::string iso, cp;
  for (int byte = 0; byte < 256; ++byte) {
    allBytes += static_cast<char>(byte);
    // The expected text is built from the tables and utf8Of, not from eightBitCharacter, so an
    // error there cannot hide itself here.
    iso += utf8Of(byte < 0x80 ? byte : kPythonIso8859_2[byte - 0x80]);
    cp += utf8Of(byte < 0x80 ? byte : kPythonCp1250[byte - 0x80]);
  }
  EXPECT_EQ(iso, eightBitToUtf8(allBytes, DecidedIso8859_2));
  EXPECT_EQ(cp, eightBitToUtf8(allBytes, DecidedWindows1250));
}

struct CharacterCase {
  DecidedEncoding encoding;
  unsigned char byte;
  char32_t character;
  const char* what;
};

// A few bytes of each row, from the published charts.
TEST(Utf8InputTest, CharacteristicBytes) {
  // Several bytes appear under both encodings with different characters, so a mix-up of the two
  // shows: A9 is 0160 in one and 00A9 in the other, B9 is 0161 and 0105.
  const CharacterCase cases[] = {
      {DecidedIso8859_2, 0x00, 0x0000, "zero byte"},
      {DecidedIso8859_2, 0x41, 0x0041, "A"},
      {DecidedIso8859_2, 0x7F, 0x007F, "DEL"},
      {DecidedIso8859_2, 0x80, 0x0080, "C1 control"},
      {DecidedIso8859_2, 0x9F, 0x009F, "last C1 control"},
      {DecidedIso8859_2, 0xA0, 0x00A0, "no-break space"},
      {DecidedIso8859_2, 0xA1, 0x0104, "A with ogonek"},
      {DecidedIso8859_2, 0xA9, 0x0160, "S with caron"},
      {DecidedIso8859_2, 0xB7, 0x02C7, "caron, not a middle dot"},
      {DecidedIso8859_2, 0xB9, 0x0161, "s with caron"},
      {DecidedIso8859_2, 0xBE, 0x017E, "z with caron"},
      {DecidedIso8859_2, 0xC8, 0x010C, "C with caron"},
      {DecidedIso8859_2, 0xD5, 0x0150, "O with double acute"},
      {DecidedIso8859_2, 0xDB, 0x0170, "U with double acute"},
      {DecidedIso8859_2, 0xE1, 0x00E1, "a with acute"},
      {DecidedIso8859_2, 0xE8, 0x010D, "c with caron"},
      {DecidedIso8859_2, 0xF5, 0x0151, "o with double acute"},
      {DecidedIso8859_2, 0xFB, 0x0171, "u with double acute"},
      {DecidedIso8859_2, 0xFF, 0x02D9, "dot above"},
      {DecidedWindows1250, 0x41, 0x0041, "A"},
      {DecidedWindows1250, 0x80, 0x20AC, "euro sign"},
      {DecidedWindows1250, 0x81, 0x0081, "undefined 81"},
      {DecidedWindows1250, 0x83, 0x0083, "undefined 83"},
      {DecidedWindows1250, 0x84, 0x201E, "low double quotation mark"},
      {DecidedWindows1250, 0x88, 0x0088, "undefined 88"},
      {DecidedWindows1250, 0x8A, 0x0160, "S with caron"},
      {DecidedWindows1250, 0x90, 0x0090, "undefined 90"},
      {DecidedWindows1250, 0x94, 0x201D, "right double quotation mark"},
      {DecidedWindows1250, 0x96, 0x2013, "en dash"},
      {DecidedWindows1250, 0x98, 0x0098, "undefined 98"},
      {DecidedWindows1250, 0x99, 0x2122, "trade mark sign"},
      {DecidedWindows1250, 0x9A, 0x0161, "s with caron"},
      {DecidedWindows1250, 0x9E, 0x017E, "z with caron"},
      {DecidedWindows1250, 0xA0, 0x00A0, "no-break space"},
      {DecidedWindows1250, 0xA5, 0x0104, "A with ogonek"},
      {DecidedWindows1250, 0xA9, 0x00A9, "copyright sign"},
      {DecidedWindows1250, 0xB7, 0x00B7, "middle dot"},
      {DecidedWindows1250, 0xB9, 0x0105, "a with ogonek"},
      {DecidedWindows1250, 0xBE, 0x013E, "l with caron"},
      {DecidedWindows1250, 0xC8, 0x010C, "C with caron"},
      {DecidedWindows1250, 0xD5, 0x0150, "O with double acute"},
      {DecidedWindows1250, 0xE8, 0x010D, "c with caron"},
      {DecidedWindows1250, 0xFB, 0x0171, "u with double acute"},
      {DecidedWindows1250, 0xFF, 0x02D9, "dot above"},
  };
  for (const CharacterCase& c : cases) {
    EXPECT_EQ(c.character, eightBitCharacter(c.encoding, c.byte)) << c.what;
  }
}

// A whole input and what decideText must make of it: `utf8` is the text after conversion and
// without a dropped mark, and `markDropped` is independent of `encoding`, since a mark may also
// stand before 8-bit text.
struct DecideCase {
  const char* what;
  std::string bytes;
  std::string utf8;
  DecidedEncoding encoding;
  bool markDropped;
};

TEST(Utf8InputTest, DecidesWholeFiles) {
  // The cases pin down an order of decisions. One mark at the start goes first; the rest is UTF-8
  // if all of it is well-formed; otherwise a byte from 80 to 9F makes it Windows-1250, and without
  // one it is ISO 8859-2. So C3 A1 E1 fails at the cut E1, has no such byte, and all three bytes
  // are converted as ISO 8859-2, the valid pair included.
  const DecideCase cases[] = {
      {"empty file", "", "", DecidedUtf8, false},
      {"only a mark", "\xEF\xBB\xBF", "", DecidedUtf8, true},
      {"ASCII", "Hello\r\n", "Hello\r\n", DecidedUtf8, false},
      {"UTF-8 with a mark", "\xEF\xBB\xBF\xC5\x91", "\xC5\x91", DecidedUtf8, true},
      {"zero byte in UTF-8", "a\0b\xC3\xA1"s, "a\0b\xC3\xA1"s, DecidedUtf8, false},
      {"zero byte in 8-bit text", "a\0\xE1"s, "a\0\xC3\xA1"s, DecidedIso8859_2, false},
      {"Czech letters in ISO 8859-2 form a UTF-8 character", "\xE8\xB9\xBE", "\xE8\xB9\xBE",
       DecidedUtf8, false},
      {"character beyond U+FFFF", "\xF0\x9F\x93\x9A", "\xF0\x9F\x93\x9A", DecidedUtf8, false},
      {"a mark later in the file is a character", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF", DecidedUtf8,
       false},
      {"only the first of two marks is dropped", "\xEF\xBB\xBF\xEF\xBB\xBF", "\xEF\xBB\xBF",
       DecidedUtf8, true},
      {"Hungarian in ISO 8859-2", "\xC1rv\xEDzt\xFBr\xF5", "\xC3\x81rv\xC3\xADzt\xC5\xB1r\xC5\x91",
       DecidedIso8859_2, false},
      {"a mark before ISO 8859-2", "\xEF\xBB\xBF\xE1", "\xC3\xA1", DecidedIso8859_2, true},
      {"half a mark is 8-bit text", "\xEF\xBB", "\xC4\x8F\xC5\xA5", DecidedIso8859_2, false},
      {"one bad byte after UTF-8 decides the whole file", "\xC3\xA1\xE1",
       "\xC4\x82\xC4\x84\xC3\xA1", DecidedIso8859_2, false},
      {"cut sequence at the end", "ab\xC3", "ab\xC4\x82", DecidedIso8859_2, false},
      {"euro sign in Windows-1250", "\x80 \xE1", "\xE2\x82\xAC \xC3\xA1", DecidedWindows1250,
       false},
      {"one byte from 80 to 9F makes every byte Windows-1250", "\xA5\xB9\x9F",
       "\xC4\x84\xC4\x85\xC5\xBA", DecidedWindows1250, false},
      {"the same bytes without it are ISO 8859-2", "\xA5\xB9", "\xC4\xBD\xC5\xA1", DecidedIso8859_2,
       false},
      {"the five undefined bytes", "\x81\x83\x88\x90\x98",
       "\xC2\x81\xC2\x83\xC2\x88\xC2\x90\xC2\x98", DecidedWindows1250, false},
      {"overlong form", "a\xC0\xAF", "a\xC5\x94\xC5\xBB", DecidedIso8859_2, false},
      {"overlong form with a byte from 80 to 9F", "a\xC0\x80", "a\xC5\x94\xE2\x82\xAC",
       DecidedWindows1250, false},
      {"surrogate", "\xED\xA0\x80", "\xC3\xAD\xC2\xA0\xE2\x82\xAC", DecidedWindows1250, false},
      {"above U+10FFFF", "\xF4\x90\xA0\xA0", "\xC3\xB4\xC2\x90\xC2\xA0\xC2\xA0", DecidedWindows1250,
       false},
  };
  for (const DecideCase& c : cases) {
    const DecidedText decided = decideText(c.bytes);
    EXPECT_EQ(c.utf8, decided.utf8) << c.what;
    EXPECT_EQ(c.encoding, decided.encoding) << c.what;
    EXPECT_EQ(c.markDropped, decided.byteOrderMarkDropped) << c.what;
  }
}

// What is decided 8-bit comes out well-formed, and is decided UTF-8 next time.
TEST(Utf8InputTest, ConvertedTextIsWellFormed) {
  std::string allBytes;
  for (int byte = 0; byte < 256; ++byte) allBytes += static_cast<char>(byte);
  // The first text holds bytes from 80 to 9F and so takes the Windows-1250 way; the second starts
  // at A0 and takes the ISO 8859-2 way. Both have a continuation byte without a lead, so neither
  // can pass as UTF-8.
  for (const std::string& bytes : {allBytes, allBytes.substr(0xA0)}) {
    const DecidedText first = decideText(bytes);
    EXPECT_NE(DecidedUtf8, first.encoding);
    // Deciding the result again must change nothing, or text would be garbled a little more each
    // time it is read back.
    const DecidedText second = decideText(first.utf8);
    EXPECT_EQ(DecidedUtf8, second.encoding);
    EXPECT_EQ(first.utf8, second.utf8);
  }
}

// Texts of every length and mix, in long runs of ASCII and of 8-bit bytes,
// convert character by character as eightBitCharacter reads each byte; and a
// byte from 80 to 9F anywhere, also after thousands of ISO 8859-2 letters,
// makes the whole file Windows-1250.
TEST(Utf8InputTest, LongTextsConvertByteByByte) {
  // A fixed start makes every run draw the same texts, so a failing round number can be
  // reproduced.
  std::uint32_t state = 2024;
  auto next = [&state](std::uint32_t below) {
    // The unsigned arithmetic wraps at 32 bits, which is defined and intended. The low bits of
    // such a sequence repeat after few steps, so the next line drops eight of them. `below` must
    // not be 0.
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % below;
  };
  for (int round = 0; round < 300; ++round) {
    std::string text;
    const std::uint32_t runs = next(12);
    for (std::uint32_t run = 0; run < runs; ++run) {
      const bool upper = next(2) == 1;
      // About a quarter of the runs may reach 2999 bytes and the others stay under 20, so long
      // stretches and frequent changes between ASCII and 8-bit bytes both occur. No runs at all
      // gives the empty text.
      const std::uint32_t length = next(4) == 0 ? next(3000) : next(20);
      for (std::uint32_t k = 0; k < length; ++k) {
        // The ranges are A0 to FF and 20 to 7E. No run can yield a byte from 80 to 9F, which the
        // expected encoding below relies on.
        text += static_cast<char>(upper ? 0xA0 + next(0x60) : 0x20 + next(0x5F));
      }
    }
    const bool windows1250 = next(3) == 0;
    // The only byte from 80 to 9F in the text, put at any position including the very end; the
    // added 1 allows that and keeps the bound above 0 for an empty text.
    if (windows1250) text.insert(next(static_cast<std::uint32_t>(text.size()) + 1), 1, '\x96');
    // Both encodings are tried on every text, whichever one decideText would choose, as the
    // conversion itself does not judge the bytes.
    for (DecidedEncoding encoding : {DecidedIso8859_2, DecidedWindows1250}) {
      std::string expected;
      for (const char c : text) {
        expected += utf8Of(eightBitCharacter(encoding, static_cast<unsigned char>(c)));
      }
      ASSERT_EQ(expected, eightBitToUtf8(text, encoding)) << round;
    }
    // Empty or pure ASCII text is well-formed, and chance can make more of it, such as a C3
    // followed by the inserted 96. decideText would call these UTF-8, so the expectation below
    // does not apply.
    if (isWellFormedUtf8(text)) continue;
    const DecidedText decided = decideText(text);
    EXPECT_EQ(windows1250 ? DecidedWindows1250 : DecidedIso8859_2, decided.encoding) << round;
    EXPECT_EQ(eightBitToUtf8(text, decided.encoding), decided.utf8) << round;
  }
  // Three bytes for each byte: the text grows past any room kept ahead.
  const std::string euros(5000, '\x80');
  std::string expected;
  for (int k = 0; k < 5000; ++k) expected += "\xe2\x82\xac";
  EXPECT_EQ(expected, eightBitToUtf8(euros, DecidedWindows1250));
  // A lone 80 is not well-formed and lies from 80 to 9F, so the decision leads to Windows-1250 and
  // to the same 15,000 bytes as the direct conversion.
  EXPECT_EQ(expected, decideText(euros).utf8);
}

}  // namespace
