/*
 * Checks how a text's encoding is classified and how UTF-8 is turned into ISO 8859-2 bytes and
 * character references. One table of texts goes through detectEncoding and
 * Generator::utf8ToReferences, and a second pins the four counts that countCandidates returns.
 * Sweeps over whole byte and code ranges then hold the sets behind both to their sizes and
 * members. The tests share only the two word constants and change no state, so their order does
 * not matter.
 */
#include "text/encoding.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "generator.h"
#include "text/encoding_tables.h"

using namespace std::string_literals;
using namespace encoding_tables;

namespace {

// The words "árvíztűrő tükörfúrógép" in ISO 8859-2 and in code page 852.
const std::string kWordsLatin2 = "\xE1rv\xEDzt\xFBr\xF5 t\xFCk\xF6rf\xFAr\xF3g\xE9p";
// Both strings hold nine accented letters, and ű is FB in both encodings. The ISO 8859-2 words
// still count 8 as DOS 852 in CountsEachCandidate, because their F3 is accepted there without
// being counted.
const std::string kWordsDos852 = "\xA0rv\xA1zt\xFBr\x8B t\x81k\x94rf\xA3r\xA2g\x82p";

// A row may fill in either expectation or both. An optional that holds "" is still checked, as in
// the row for the empty text.
struct Case {
  const char* what;
  // A std::string, so that a text can go on past a zero byte. Such rows need the s suffix: a plain
  // literal would already be cut at its first zero when the row is built.
  std::string text;
  std::optional<TextEncoding> encoding;  // not checked when empty
  std::optional<std::string> converted;  // not checked when empty
};

// The expected references can be worked out by hand. F4 90 80 80 lies beyond U+10FFFF, so its
// first three bytes are read as a three-byte form: (4 << 12) + (0x10 << 6) + 0 = 17408, and the
// last 80 goes through alone. In the same way C3 41 gives (3 << 6) + 1 = 0xC1.
TEST(EncodingTest, ClassifiesAndConverts) {
  // Literals are split where a letter such as A or b follows a hex escape, which would otherwise
  // take it as one more digit. How a tie ends depends on its height: 12 alone counts one for both
  // Latin-2 and DOS 852 and gives Latin-2, while 12 13 14, with three each, gives DOS 852.
  const Case cases[] = {
      // Classification, and what conversion would make of the same text.
      {"empty text", "", EncodingDos852, ""},
      {"ASCII text", "Hello, world!", EncodingDos852, "Hello, world!"},
      {"a single counted control byte", "\x12", EncodingLatin2, "\x12"},
      {"UTF-8 arviz: two characters only", "\xC3\xA1rv\xC3\xADz", EncodingLatin2, "\xE1rv\xEDz"},
      {"UTF-8 arvizturo", "\xC3\xA1rv\xC3\xADzt\xC5\xB1r\xC5\x91", EncodingUtf8,
       "\xE1rv\xEDzt\xFBr\xF5"},
      {"UTF-8 tukor eg: exactly three", "t\xC3\xBCk\xC3\xB6r \xC3\xA9g", EncodingUtf8,
       "t\xFCk\xF6r \xE9g"},
      {"three euro signs", "\xE2\x82\xAC\xE2\x82\xAC\xE2\x82\xAC", EncodingUtf8,
       "&#8364;&#8364;&#8364;"},
      {"Cyrillic", "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82", EncodingUtf8,
       "&#1055;&#1088;&#1080;&#1074;&#1077;&#1090;"},
      {"Chinese: no recognised character", "\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", EncodingDos852,
       "&#20013;&#25991;&#23383;"},
      {"words in ISO 8859-2", kWordsLatin2, EncodingLatin2, std::nullopt},
      {"words in code page 852", kWordsDos852, EncodingDos852, std::nullopt},
      {"three-way tie goes to ANSEL", "\xA1\xA1\xA1", EncodingAnsel, "\xA1\xA1\xA1"},
      {"tie of DOS 852 and Latin-2", "\x12\x13\x14", EncodingDos852, "\x12\x13\x14"},
      {"bytes after the zero byte", "\x12\x00\xC3\xA1\xC3\xA1\xC3\xA1"s, EncodingLatin2, "\x12"},

      // Conversion.
      {"tuz", "t\xC5\xB1z", std::nullopt, "t\xFBz"},
      {"middle dot, which ISO 8859-2 lacks", "\xC2\xB7", std::nullopt, "&#183;"},
      {"no-break space", "\xC2\xA0", std::nullopt, "&#160;"},
      {"U+0096 is its own byte", "\xC2\x96", std::nullopt, "\x96"},
      {"U+0097 is not", "\xC2\x97", std::nullopt, "&#151;"},
      {"a control character", "\x01", std::nullopt, "\x01"},
      {"highest code", "\xEF\xBF\xBF", std::nullopt, "&#65535;"},
      {"continuation bytes are not checked",
       "\xC3"
       "A",
       std::nullopt, "\xC1"},
      {"overlong form", "\xC1\x81", std::nullopt, "A"},
      // Four-byte forms: one character each, written as a reference.
      {"emoji", "\xF0\x9F\x93\x9A", std::nullopt, "&#128218;"},
      {"emoji between letters",
       "a\xF0\x9F\x98\x80"
       "b",
       std::nullopt, "a&#128512;b"},
      {"lowest four-byte form", "\xF0\x90\x80\x80", std::nullopt, "&#65536;"},
      {"lead F1", "\xF1\x80\x80\x80", std::nullopt, "&#262144;"},
      {"lead F3, highest continuations", "\xF3\xBF\xBF\xBF", std::nullopt, "&#1048575;"},
      {"highest four-byte form", "\xF4\x8F\xBF\xBF", std::nullopt, "&#1114111;"},
      {"two four-byte forms in a row", "\xF0\x9F\x93\x9A\xF0\x9F\x93\x96", std::nullopt,
       "&#128218;&#128214;"},
      // Any other use of F0 to FF opens three bytes, as any lead from E0 up.
      {"F0 overlong: b1 below 90", "\xF0\x8F\xBF\xBF", std::nullopt, "&#1023;\xBF"},
      {"F4 beyond U+10FFFF: b1 above 8F", "\xF4\x90\x80\x80", std::nullopt, "&#17408;\x80"},
      {"F1 with b1 below 80", "\xF1\x41\x80\x80", std::nullopt, "&#4160;\x80"},
      {"F2 with b1 above BF", "\xF2\xC0\x80\x80", std::nullopt, "&#8192;\x80"},
      {"F5 is no four-byte lead", "\xF5\x80\x80\x80", std::nullopt, "&#20480;\x80"},
      {"F8 is no four-byte lead", "\xF8\x88\x80\x80", std::nullopt, "&#33280;\x80"},
      {"third byte no continuation",
       "\xF0\x9F"
       "A"
       "\x80",
       std::nullopt, "&#1985;\x80"},
      {"fourth byte no continuation",
       "\xF0\x9F\x93"
       "A",
       std::nullopt, "&#2003;A"},
      {"fourth byte a lead", "\xF0\x9F\x93\xC3\xA1", std::nullopt, "&#2003;\xE1"},
      {"four-byte form cut short by the end", "\xF0\x9F\x93", std::nullopt, "&#2003;"},
      {"four-byte form cut short by the zero byte", "\xF0\x9F\x93\x00\x9A"s, std::nullopt,
       "&#2003;"},
      {"F0 with two bytes only", "\xF0\x9F", std::nullopt, "\xF0\x9F"},
      {"stray byte goes through",
       "ab\xA9"
       "cd",
       std::nullopt,
       "ab\xA9"
       "cd"},
      {"decoding goes on after a stray byte", "\xBF\xC5\x91", std::nullopt, "\xBF\xF5"},
      {"two-byte form cut short", "ab\xC3", std::nullopt, "ab\xC3"},
      {"three-byte form cut short", "ab\xE2\x82", std::nullopt, "ab\xE2\x82"},
      {"lone three-byte lead", "\xE2", std::nullopt, "\xE2"},
      {"overlong zero goes through",
       "a\xC0\x80"
       "b",
       std::nullopt,
       "a\xC0\x80"
       "b"},
      {"three-byte overlong zero",
       "\xE0\x80\x80"
       "c",
       std::nullopt,
       "\xE0\x80\x80"
       "c"},
  };
  for (const Case& c : cases) {
    // Names the row in any failure until the iteration ends; the checks are EXPECTs, so the later
    // rows still run.
    SCOPED_TRACE(c.what);
    if (c.encoding) {
      EXPECT_EQ(*c.encoding, detectEncoding(c.text.c_str()));
    }
    if (c.converted) {
      // c_str() passes no length, so here as in detectEncoding a text ends at its first zero byte.
      EXPECT_EQ(*c.converted, Generator::utf8ToReferences(c.text.c_str()));
    }
  }
}

// Shows counts that the classification alone would hide; -1 marks a disqualified candidate, 0 one
// that recognised nothing. In 1B 61 C3 FC 1B E9 74 the ANSEL count is 3, since each prefix uses up
// the byte after it: the second 1B takes E9, and the t left over makes no pair. In C5 C3 A1 the
// UTF-8 count is 0, because C5 takes C3 along and A1 is left alone.
TEST(EncodingTest, CountsEachCandidate) {
  const struct {
    const char* what;
    std::string text;
    std::array<int64_t, 4> counts;  // UTF-8, Latin-2, DOS 852, ANSEL
  } cases[] = {
      {"UTF-8 arviz", "\xC3\xA1rv\xC3\xADz", {2, 4, -1, 2}},
      {"words in ISO 8859-2", kWordsLatin2, {0, 9, 8, -1}},
      {"words in code page 852", kWordsDos852, {0, -1, 9, -1}},
      {"only bytes before the zero byte",
       "\x12\x13\x00\xC3\xA1\xC3\xA1\xC3\xA1\x81"s,
       {0, 2, 2, 0}},
      {"80 disqualifies neither Latin-2 nor ANSEL", "\x80", {0, 0, 1, 0}},
      {"disqualified for good", "\x81\xA1\xA1\xA1", {0, -1, 4, -1}},
      {"F2 and F3 are accepted uncounted", "\xF2\xF3\xF4", {0, 3, 1, 0}},
      {"ANSEL pairs, capitals too", "\xE9t\xE9Z\xE2y", {0, 3, 3, 3}},
      {"a diacritic takes one letter only",
       "\xE1"
       "ae",
       {0, 1, 1, 1}},
      {"ANSEL letters of another row",
       "\xE9"
       "b"
       "\xE0y\xED"
       "A",
       {0, 3, 3, 0}},
      {"after a diacritic the next byte counts on its own",
       "\xE1\xA1\xE2\xE1"
       "a",
       {0, 4, 4, 2}},
      {"an ANSEL prefix takes any byte along",
       "\x1B"
       "a"
       "\xC3\xFC\x1B\xE9t",
       {0, 3, -1, 3}},
      {"a UTF-8 lead takes another lead along", "\xC5\xC3\xA1", {0, 3, -1, -1}},
      {"C6 opens no recognised character", "\xC6\xC3\xA1", {1, 3, -1, -1}},
      {"a UTF-8 lead takes ASCII along",
       "\xC3"
       "a"
       "\xC3\xA1",
       {1, 3, -1, 2}},
      {"three-byte characters", "\xE2\x80\x93\xE2\x80\x95\xE2\x82", {1, -1, 8, -1}},
      {"edges of the UTF-8 set", "\xC2\xA3\xC2\xA4\xC5\xBE\xC5\xBF", {2, 8, -1, -1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const CandidateCounts counts = countCandidates(c.text.c_str());
    // CandidateCounts has no operator==, so its fields go into an array, which must keep the order
    // used in the rows.
    EXPECT_EQ(c.counts,
              (std::array<int64_t, 4>{counts.utf8, counts.latin2, counts.dos852, counts.ansel}));
  }
}

// Asks each lookup about its whole range, so a member added to a list or lost from it shows even
// if no text above uses it. A deliberate change to the lists in encoding.cpp needs the numbers
// here changed with it.
TEST(EncodingTest, SetsHaveAllTheirMembers) {
  int latin2Counted = 0;
  int dos852Counted = 0;
  std::string dos852AcceptedHigh;
  std::string anselSingles;
  std::string anselPrefixes;
  int anselDiacritics = 0;
  std::string utf8Leads;
  // An int, because a uint8_t counter would wrap from FF to 0 and the loop would not end.
  for (int byte = 0; byte <= 0xFF; ++byte) {
    if (latin2Role(byte) == RoleCounted) ++latin2Counted;
    if (dos852Role(byte) == RoleCounted) ++dos852Counted;
    // The lower bound keeps ignored ASCII bytes, such as plain letters, out of the string.
    if (byte > 0x80 && dos852Role(byte) == RoleIgnored) dos852AcceptedHigh += char(byte);
    if (anselRole(byte) == AnselSingle) anselSingles += char(byte);
    if (anselRole(byte) == AnselPrefix) anselPrefixes += char(byte);
    if (anselRole(byte) == AnselDiacritic) ++anselDiacritics;
    if (utf8SequenceLength(byte) != 0) utf8Leads += char(byte);
  }
  EXPECT_EQ(101, latin2Counted);
  EXPECT_EQ(115, dos852Counted);
  EXPECT_EQ("\xF2\xF3", dos852AcceptedHigh);
  // The loop appends bytes in rising order, so the expected literals must be in rising order too.
  EXPECT_EQ("\x97\xA0\xA1\xA2\xA3\xA5\xA6\xAD\xB1\xB2\xB3\xB5\xB6", anselSingles);
  EXPECT_EQ("\x1B\xC3", anselPrefixes);
  // 251 - 224 + 1 = 28 diacritics, as many as there are bytes from E0 to FB.
  EXPECT_EQ(0xFB - 0xE0 + 1, anselDiacritics);
  // These are the leads that counting recognises. Conversion decodes more: C1 and F0 are not here,
  // yet the table above converts C1 81 and F0 9F 93 9A.
  EXPECT_EQ("\xC2\xC3\xC4\xC5\xC7\xCE\xCF\xD0\xD1\xE2", utf8Leads);
  EXPECT_EQ(3, utf8SequenceLength(0xE2));

  int lowerPairs = 0;
  int allPairs = 0;
  for (int diacritic = 0; diacritic <= 0xFF; ++diacritic) {
    // All 65,536 pairs are tried, whatever the role of the first byte, so a pair under a byte that
    // is no diacritic would raise the total.
    for (int letter = 0; letter <= 0xFF; ++letter) {
      if (!anselPairs(diacritic, letter)) continue;
      ++allPairs;
      if (letter >= 'a' && letter <= 'z') ++lowerPairs;
    }
  }
  EXPECT_EQ(94, lowerPairs);
  EXPECT_EQ(2 * 94, allPairs);  // every pair in both cases, and nothing else

  int recognised = 0;
  int withByte = 0;
  for (uint32_t code = 0; code <= 0xFFFF; ++code) {
    if (utf8Recognised(code)) ++recognised;
    if (referenceByte(code) >= 0) ++withByte;
  }
  EXPECT_EQ(262, recognised);
  // 150 is the codes 1 to 0x96, zero not included, and 95 is 0xFF - 0xA1 + 1.
  EXPECT_EQ(150 + 95, withByte);  // own bytes, ISO 8859-2 A1-FF
  // A0 does exist in ISO 8859-2 but is written as &#160; all the same, whereas B7 has no byte
  // there.
  EXPECT_EQ(-1, referenceByte(0x00A0));
  EXPECT_EQ(-1, referenceByte(0x00B7));
}

// Every well-formed four-byte form gives the reference of its own code, and
// four-byte forms are no evidence for UTF-8: the count does not change.
TEST(EncodingTest, ConvertsEveryFourByteForm) {
  // Wrong codes are collected and compared once, so a broken decoder gives one failure and not up
  // to 1,048,576.
  std::vector<uint32_t> wrong;
  for (uint32_t code = 0x10000; code <= 0x10FFFF; ++code) {
    // For U+1F4DA the shifts give F0, 80 | 1F = 9F, 80 | 13 = 93 and 80 | 1A = 9A. The lead runs
    // from F0 to F4, as code >> 18 is at most 4 here.
    const char text[] = {static_cast<char>(0xF0 | code >> 18),
                         static_cast<char>(0x80 | (code >> 12 & 0x3F)),
                         static_cast<char>(0x80 | (code >> 6 & 0x3F)),
                         static_cast<char>(0x80 | (code & 0x3F)), '\0'};
    if (Generator::utf8ToReferences(text) != "&#" + std::to_string(code) + ";") {
      wrong.push_back(code);
    }
  }
  EXPECT_EQ(std::vector<uint32_t>{}, wrong);

  // Two recognised letters and an emoji: still two, so not classified 4.
  const std::string twoAndEmoji = "\xC3\xA1rv\xC3\xADz \xF0\x9F\x93\x9A";
  // Had the emoji counted, this would be 3, the count with which the "tukor eg" row is classified
  // as UTF-8.
  EXPECT_EQ(2, countCandidates(twoAndEmoji.c_str()).utf8);
  EXPECT_EQ(EncodingLatin2, detectEncoding(twoAndEmoji.c_str()));
}

}  // namespace
