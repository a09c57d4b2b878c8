#include "stylesheet/brace_scan.h"

#include <gtest/gtest.h>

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
