#include "text/encoding_findings.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "text/encoding.h"
#include "text/string_utils.h"

TEST(EncodingFindings, Utf8Sequences) {
  const std::size_t none = std::string::npos;
  EXPECT_EQ(1u, findUtf8Sequence("a\xC3\xA9"));         // two bytes
  EXPECT_EQ(0u, findUtf8Sequence("\xE2\x80\x93"));      // three
  EXPECT_EQ(0u, findUtf8Sequence("\xF0\x9F\x98\x80"));  // four
  EXPECT_EQ(none, findUtf8Sequence("plain ascii"));
  EXPECT_EQ(none, findUtf8Sequence("\xE9t\xE9"));           // Latin-2 letters
  EXPECT_EQ(none, findUtf8Sequence("\xC0\xAF"));            // overlong
  EXPECT_EQ(none, findUtf8Sequence("\xE0\x80\xAF"));        // overlong
  EXPECT_EQ(none, findUtf8Sequence("\xED\xA0\x80"));        // a surrogate
  EXPECT_EQ(none, findUtf8Sequence("\xF4\x90\x80\x80"));    // past U+10FFFF
  EXPECT_EQ(none, findUtf8Sequence("\xC3"));                // cut off
  EXPECT_EQ(none, findUtf8Sequence("\xE2\x80"));            // cut off
  EXPECT_EQ(3u, findUtf8Sequence("\xC3\xA9x\xC3\xA1", 1));  // from a position
  EXPECT_TRUE(startsWithByteOrderMark("\xEF\xBB\xBFx"));
  EXPECT_FALSE(startsWithByteOrderMark("x\xEF\xBB\xBF"));
  EXPECT_FALSE(startsWithByteOrderMark("\xEF\xBB"));
}

TEST(EncodingFindings, OnlyUtf8ThatIso8859TwoTextWouldNotHoldIsReported) {
  // A sequence of bytes from A0 to FF only that is no recognised character
  // reads as ISO 8859-2 letters and signs; everything else stays reported.
  struct {
    const char* sequence;
    bool reported;
  } const cases[] = {
      {"\xE8\xB9\xBE", false},     // "čšž" in ISO 8859-2, U+8E7E in UTF-8
      {"\xC2\xA4", false},         // "Â¤", U+00A4, which is not recognised
      {"\xEF\xBB\xBF", false},     // a byte order mark inside the text
      {"\xC3\xA9", true},          // "é": recognised, though its bytes are from A0 up
      {"\xD0\xAF", true},          // Cyrillic, recognised
      {"\xC5\x91", true},          // "ő": recognised, and holds 91
      {"\xE2\x80\x93", true},      // the en dash
      {"\xC8\x80", true},          // U+0200: not recognised, but holds 80
      {"\xE4\xB8\x80", true},      // U+4E00 likewise
      {"\xED\x9F\xBF", true},      // U+D7FF, holds 9F
      {"\xF0\x9F\x93\x9A", true},  // a four-byte form
      {"\xF3\xA0\xA0\xA0", true},  // a four-byte form of bytes from A0 up
  };
  for (const auto& c : cases) {
    const std::string sequence = c.sequence;
    const std::size_t expected = c.reported ? 2 : std::string::npos;
    EXPECT_EQ(0u, findUtf8Sequence(sequence)) << sequence;
    EXPECT_EQ(expected, findUnconvertedUtf8("a " + sequence + " b")) << sequence;
    const int32_t line = c.reported ? 2 : 0;
    EXPECT_EQ(line, templateEncodings("a\nb " + sequence + "\n").unconvertedUtf8Line) << sequence;
    EXPECT_EQ(line, textFileEncodings("a\nb " + sequence + "\n", false).unconvertedUtf8Line)
        << sequence;
    LineEncodings lines;
    lines.lineRead(1, "plain");
    lines.lineRead(2, "+x " + sequence);
    EXPECT_EQ(line, lines.unconvertedUtf8Line) << sequence;
    EXPECT_EQ(0, lines.windows1250Line) << sequence;
  }
  // The search goes on past a sequence it does not report; the sequences of
  // a text are those met from its start.
  EXPECT_EQ(5u, findUnconvertedUtf8("\xE8\xB9\xBE \xC2\xC3\xA9"));
  EXPECT_EQ(6u, findUnconvertedUtf8("\xE8\xB9\xBE\xC2\xA4 \xC3\xA9", 1));
  EXPECT_EQ(std::string::npos, findUnconvertedUtf8("\xE8\xB9\xBE\xC2\xA4 \xC3\xA9", 7));
}

TEST(EncodingFindings, Windows1250Bytes) {
  const std::size_t none = std::string::npos;
  struct {
    const char* text;
    std::size_t found;
  } const cases[] = {
      {"\x84Konyvtar\x94", 0},  // Notepad's quotation marks
      {"9\x96"
       "18",
       1},  // its dash
      {"a\xE2\x80\x93"
       "b",
       none},  // a UTF-8 dash holds 80 and 93
      {"\xE2\x80\x9E"
       "x\x9F",
       4},                                // after a UTF-8 quotation mark
      {"\xE2\x80", 1},                    // a sequence cut off leaves its 80
      {"\xC3\xA9\x96", 2},                // after a UTF-8 letter
      {"\xE9t\xE9 \xF5 \xA0\xFF", none},  // Latin-2 letters
      {"\xC0\x80", 1},                    // an overlong form is no sequence
      {"plain", none},
  };
  for (const auto& c : cases) EXPECT_EQ(c.found, findWindows1250Byte(c.text)) << c.text;
  EXPECT_EQ(3u, findWindows1250Byte("\x84"
                                    "ab\x84\x84",
                                    1));
}

TEST(EncodingFindings, TheSearchesReadPastLongRunsOfAscii) {
  // The searches read ASCII eight bytes at a time: a finding at every offset
  // from such a run's start, and just past its end, is still found.
  for (std::size_t at = 0; at < 20; ++at) {
    std::string text(at, 'a');
    EXPECT_EQ(at, findUtf8Sequence(text + "\xC3\xA9" + std::string(9, 'b'))) << at;
    EXPECT_EQ(at, findWindows1250Byte(text + "\x96" + std::string(9, 'b'))) << at;
    EXPECT_EQ(std::string::npos, findUtf8Sequence(text + "\xE9" + std::string(9, 'b'))) << at;
  }
}

TEST(EncodingFindings, TheLinesOfTextsReadWhole) {
  const std::string utf8 = "\xE2\x80\x93\xE2\x80\x9E\xE2\x80\x9D";  // taken as UTF-8
  struct {
    std::string text;
    bool templateMark, textFileMark;
    int32_t templateUtf8, textFileUtf8, windows1250;
  } const cases[] = {
      {"plain\ntext\n", false, false, 0, 0, 0},
      {"\xEF\xBB\xBFplain\n", true, true, 0, 0, 0},  // the mark itself is no finding of UTF-8
      {"a\nb \xC3\xA9\nc\x96\n", false, false, 2, 2, 3},
      {"a\n" + utf8 + "\n\x84\n", false, false, 2, 0, 3},    // a file taken as UTF-8 is converted
      {"\xEF\xBB\xBF" + utf8 + "\n", true, false, 1, 0, 0},  // its mark dropped
      {"\xE9t\xE9\n", false, false, 0, 0, 0},                // Latin-2 letters
  };
  for (const auto& c : cases) {
    const TextEncodings asTemplate = templateEncodings(c.text);
    const TextEncodings asTextFile =
        textFileEncodings(c.text, detectEncoding(c.text.c_str()) == EncodingUtf8);
    EXPECT_EQ(c.templateMark, asTemplate.byteOrderMark) << c.text;
    EXPECT_EQ(c.textFileMark, asTextFile.byteOrderMark) << c.text;
    EXPECT_EQ(c.templateUtf8, asTemplate.unconvertedUtf8Line) << c.text;
    EXPECT_EQ(c.textFileUtf8, asTextFile.unconvertedUtf8Line) << c.text;
    EXPECT_EQ(c.windows1250, asTemplate.windows1250Line) << c.text;
    EXPECT_EQ(c.windows1250, asTextFile.windows1250Line) << c.text;
  }
}

TEST(EncodingFindings, TheFirstLinesOfTheConfiguration) {
  LineEncodings lines;
  lines.lineRead(2, "plain");
  lines.lineRead(4, "+a \xE2\x80\x93\xE2\x80\x9E\xE2\x80\x9D");  // taken as UTF-8: converted
  EXPECT_EQ(0, lines.unconvertedUtf8Line);
  lines.lineRead(5, "+b \xC3\xA9 \x96");  // one sequence: not taken as UTF-8
  lines.lineRead(7, "+c \xC3\xA9 \x84");  // only the first of each counts
  EXPECT_EQ(5, lines.unconvertedUtf8Line);
  EXPECT_EQ(5, lines.windows1250Line);
}

TEST(EncodingFindings, TheEncodingsOfATextAreWhatTheSearchesFind) {
  // Random texts of the bytes that matter, each near the others: whatever
  // the one pass makes of them, the two searches, reading from the start,
  // find the same.
  const char* const pieces[] = {"a",    "\n",   "\x80", "\x96",         "\x9F",    "\xA9",
                                "\xBF", "\xC3", "\xE2", "\xED",         "\xF0",    "\xF4",
                                "\xE9", "\xE8", "\xB9", "\xEF\xBB\xBF", "\xC0",    "\x90",
                                "\xA4", "\xC2", "\xF3", "\xA0",         "abcdefgh"};
  std::mt19937 random(8859);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    for (std::size_t n = random() % 12; n > 0; --n) text += pieces[random() % std::size(pieces)];
    const std::size_t utf8 = findUnconvertedUtf8(text, startsWithByteOrderMark(text) ? 3 : 0);
    const std::size_t windows1250 = findWindows1250Byte(text);
    const int32_t utf8Line = utf8 == std::string::npos ? 0 : lineOf(text, utf8);
    const int32_t windows1250Line =
        windows1250 == std::string::npos ? 0 : lineOf(text, windows1250);
    const TextEncodings found = templateEncodings(text);
    ASSERT_EQ(utf8Line, found.unconvertedUtf8Line) << testing::PrintToString(text);
    ASSERT_EQ(windows1250Line, found.windows1250Line) << testing::PrintToString(text);
    ASSERT_EQ(0, textFileEncodings(text, true).unconvertedUtf8Line);
    ASSERT_EQ(windows1250Line, textFileEncodings(text, true).windows1250Line);
  }
}

TEST(EncodingFindings, LongTextsReadAWindowAtATimeFindWhatTheSearchesFind) {
  // Long random texts: runs of ASCII and of ISO 8859-2 letters from C0 up,
  // which the windows pass over, between the bytes that matter, so that
  // findings and sequences stand anywhere in a window, across two, and in
  // the last one, which overlaps the one before.
  const std::string pieces[] = {std::string(37, 'a'),
                                std::string(250, 'b'),
                                std::string(600, 'c'),
                                "\n",
                                std::string(90, '\xE9'),
                                "\xB1",  // Latin-2 letters
                                "\xF3\xB3",
                                "\xC3\xA9",  // "ół", and UTF-8
                                "\xE2\x80\x93",
                                "\xF0\x9F\x93\x9A",
                                "\x96",
                                "\x84",
                                "\xC3",
                                "\xE2\x80",
                                "\xE8\xB9\xBE",
                                "\xEF\xBB\xBF"};
  std::mt19937 random(1250);
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (std::size_t n = random() % 16; n > 0; --n) {
      const std::string& piece = pieces[random() % std::size(pieces)];
      // The bytes that matter are rare: most pieces are runs.
      if (piece.size() < 30 && random() % 4 != 0) continue;
      text += piece;
    }
    const std::size_t utf8 = findUnconvertedUtf8(text, startsWithByteOrderMark(text) ? 3 : 0);
    const std::size_t windows1250 = findWindows1250Byte(text);
    const TextEncodings found = templateEncodings(text);
    ASSERT_EQ(utf8 == std::string::npos ? 0 : lineOf(text, utf8), found.unconvertedUtf8Line)
        << testing::PrintToString(text);
    ASSERT_EQ(windows1250 == std::string::npos ? 0 : lineOf(text, windows1250),
              found.windows1250Line)
        << testing::PrintToString(text);
    ASSERT_EQ(found.windows1250Line, textFileEncodings(text, true).windows1250Line);
  }
}
