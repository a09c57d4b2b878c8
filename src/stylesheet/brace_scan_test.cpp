#include "stylesheet/brace_scan.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

namespace {

// The counted braces of `text` from `from` on, each with its position.
std::string countedBraces(const std::string& text, std::size_t from = 0) {
  std::string found;
  BraceScan scan(text, from);
  for (std::size_t brace; (brace = scan.next()) != std::string::npos;) {
    found += text[brace] + std::to_string(brace) + " ";
  }
  // The end stays the end.
  EXPECT_EQ(std::string::npos, scan.next()) << text;
  return found;
}

}  // namespace

TEST(BraceScan, CountsBracesOutsideCommentsAndStrings) {
  struct {
    const char* text;
    const char* braces;
  } const cases[] = {
      {"", ""},
      {"a { b }", "{2 }6 "},
      {"{}}{", "{0 }1 }2 {3 "},
      {"a /* { } */ {", "{12 "},
      {"/* { */ } /* }", "}8 "},      // a comment never closed runs to the end
      {"/*/ } */ {", "{9 "},          // "/*/" opens a comment and closes none
      {"a / { * }", "{4 }8 "},        // a slash alone opens nothing
      {"\"{\" { '}' }", "{4 }10 "},   // strings in either quote
      {"\"'{\" '\"}' }", "}10 "},     // the other quote stands in a string
      {"\"a\\\"{\" }", "}7 "},        // an escaped quote ends no string
      {"\"a\\\\\" {", ""},            // a quote after a backslash never ends it
      {"\"{\n} '{\n}", "}3 }8 "},     // a line feed ends a string
      {"'{ /* ' } */ }", "}8 }13 "},  // a comment in a string is none
      {"/* ' */ { ' */ }", "{8 "},    // a string in a comment is none
      {"\"never closed { }", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(c.braces, countedBraces(c.text)) << c.text;
  // From a position on, with the scan starting outside comments and strings.
  EXPECT_EQ("{5 }7 ", countedBraces("/* a { } */", 4));
  EXPECT_EQ("", countedBraces("a {", 3));
}

namespace {

// The first counted "}" from `from` on at which the count of a scan goes
// below 0, found by the scan itself.
std::size_t unmatchedCloseByScan(const std::string& text, std::size_t from) {
  BraceScan scan(text, from);
  std::size_t depth = 0;
  for (std::size_t brace; (brace = scan.next()) != std::string::npos;) {
    if (text[brace] == '{') {
      ++depth;
    } else if (depth-- == 0) {
      return brace;
    }
  }
  return std::string::npos;
}

}  // namespace

TEST(BraceTable, AnswersAsTheScanFromEveryPosition) {
  struct {
    const char* text;
    std::size_t from, first, unmatched;
  } const cases[] = {
      {"", 0, std::string::npos, std::string::npos},
      {"a { b } }", 0, 2, 8},
      {"a { b } }", 3, 6, 6},
      {"/* { */ } /* }", 0, 8, 8},
      {"/* { */ } /* }", 1, 3, std::string::npos},  // from inside the comment: none there
      {"'{ /* ' } */ }", 0, 8, 8},
      {"'{ /* ' } */ }", 1, 1, std::string::npos},  // from inside the string: a comment
      {"\"a\\\"{\" }", 0, 7, 7},
      {"\"a\\\"{\" }", 3, 7, 7},  // the escaped quote opens a string from there
      {"\"a\\\"{\" }", 5, std::string::npos, std::string::npos},  // never closed
      {"{{}}}", 0, 0, 4},
      {"{{}}}", 1, 1, 3},
  };
  for (const auto& c : cases) {
    const BraceTable table(c.text);
    EXPECT_EQ(c.first, table.firstBrace(c.from)) << c.text << " from " << c.from;
    EXPECT_EQ(c.unmatched, table.firstUnmatchedClose(c.from)) << c.text << " from " << c.from;
  }
  // Random texts of what the scan reacts to: from every position, what the
  // scan started there finds.
  const char* const pieces[] = {"{", "}", "/*", "*/", "/", "*", "\"", "'", "\\", "\n", "a", "{}"};
  std::mt19937 random(1996);
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    for (std::size_t n = random() % 24; n > 0; --n) text += pieces[random() % std::size(pieces)];
    const BraceTable table(text);
    for (std::size_t from = 0; from <= text.size(); ++from) {
      ASSERT_EQ(BraceScan(text, from).next(), table.firstBrace(from))
          << testing::PrintToString(text) << " from " << from;
      ASSERT_EQ(unmatchedCloseByScan(text, from), table.firstUnmatchedClose(from))
          << testing::PrintToString(text) << " from " << from;
    }
  }
}
