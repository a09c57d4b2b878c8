#include "run/findings.h"

#include <gtest/gtest.h>

#include <string>

TEST(Findings, Utf8Sequences) {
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

TEST(Findings, LinesAndBlanks) {
  EXPECT_EQ(1, lineOf("abc", 0));
  EXPECT_EQ(1, lineOf("a\nb\n", 1));
  EXPECT_EQ(2, lineOf("a\nb\n", 2));
  EXPECT_EQ(3, lineOf("a\nb\n", 99));
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank(" \t\r\n\n"));
  EXPECT_FALSE(isBlank("\n.\n"));
}

TEST(Findings, UnstableLines) {
  const std::size_t none = std::string::npos;
  EXPECT_EQ(none, findUnstableLine(""));
  EXPECT_EQ(none, findUnstableLine("a\n\n  b\n"));  // leading blanks stay
  EXPECT_EQ(2u, findUnstableLine("a\nb \nc\n"));
  EXPECT_EQ(2u, findUnstableLine("a\n\tb\n"));
  EXPECT_EQ(0u, findUnstableLine("a\t\n"));
  EXPECT_EQ(0u, findUnstableLine("a\r\n"));
  EXPECT_EQ(2u, findUnstableLine("a\nb"));  // no line feed at its end
}

TEST(Findings, UnpairedBlockMarkers) {
  struct {
    const char* text;
    const char* found;  // name, b(egin) or e(nd), and position, per marker
  } cases[] = {
      {"<!-- $a_begin -->x<!-- $a_end -->", ""},
      {"<!-- $a_begin --><!-- $a_begin --><!-- $a_end --><!-- $a_end -->", ""},
      {"<!-- $a_begin -->x", "a b 0;"},
      {"x<!-- $a_end -->", "a e 1;"},
      {"<!-- $a_end --><!-- $a_begin --><!-- $a_end -->", "a e 0;"},
      {"<!-- $a_begin --><!-- $a_end --><!-- $a_end --><!-- $a_begin -->", "a e 32;a b 47;"},
      {"<!-- $a_begin --><!-- $a_begin --><!-- $a_end -->", "a b 17;"},
      // A name holding "_begin" is the name; without the marker's spacing or
      // "$" no marker.
      {"<!-- $x_begin_begin --><!-- $x_begin_end -->", ""},
      {"<!--$a_begin --> $a_begin --> <!-- a_begin -->", ""},
      {"<!-- $b_begin --><!-- $a_end -->", "b b 0;a e 17;"},
  };
  for (const auto& c : cases) {
    std::string found;
    for (const UnpairedMarker& marker : unpairedBlockMarkers(c.text)) {
      found += marker.name + (marker.begin ? " b " : " e ") + std::to_string(marker.position) + ";";
    }
    EXPECT_EQ(c.found, found) << c.text;
  }
}

TEST(Findings, UnclosedComments) {
  const std::size_t none = std::string::npos;
  EXPECT_EQ(none, findUnclosedComment("/* KELL: a */\na\n{\n}"));
  EXPECT_EQ(21u, findUnclosedComment("/* KELL: a */\na\n{\nx; /* a }"));
  EXPECT_EQ(0u, findUnclosedComment("/* KELL: a\na\n{\n}"));
  EXPECT_EQ(none, findUnclosedComment("/* a */ /* b */}"));
}
