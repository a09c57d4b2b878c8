/*
 * Pins down the byte-string helpers and Generator's static text functions at their edges: empty
 * input, separators at the ends, overlapping matches, the longest path that fits. Helpers that
 * change a string in place are called through small wrappers that work on a copy and return it, so
 * a case reads as expected value against call. Trim, the LineCounter test and PathBufferCopy reuse
 * one object from step to step, so there the order of the lines matters. Refused paths are
 * compared by the text of the error.
 */
#include "text/string_utils.h"

#include <gtest/gtest.h>

#include <string>

#include "generator.h"
#include "test_helpers.h"

namespace {

TextList split(const std::string& text, const char* separators, bool keepEmpty) {
  // The list starts with an old entry, so a splitString that appended without clearing first would
  // fail.
  TextList parts{"stale"};
  splitString(parts, text, separators, keepEmpty);
  return parts;
}

std::string replaced(std::string text, const char* from, const char* to, bool expectChange) {
  EXPECT_EQ(expectChange, replaceAll(text, from, to)) << text;
  return text;
}

std::string trimmedLeft(std::string text, const char* set) {
  trimLeft(text, set);
  return text;
}

std::string trimmedRight(std::string text, const char* set) {
  trimRight(text, set);
  return text;
}

std::string lowered(std::string text) {
  toLowerCase(text);
  return text;
}

}  // namespace

TEST(SplitString, FieldsAtSeparators) {
  using L = TextList;
  EXPECT_EQ((L{"fulek.cfg", "m.cfg"}), split("fulek.cfg;m.cfg", ";", true));
  EXPECT_EQ((L{"a", "", "b"}), split("a;;b", ";", true));
  EXPECT_EQ((L{"a", "b"}), split("a;;b", ";", false));
  EXPECT_EQ((L{"", "a"}), split(";a", ";", true));
  // A field is stored at a separator or at the text's last byte. Here the separator is the last
  // byte, so "a" is stored once and nothing follows it.
  EXPECT_EQ((L{"a"}), split("a;", ";", true));
  EXPECT_EQ((L{""}), split(";", ";", true));
  EXPECT_EQ((L{"", ""}), split(";;", ";", true));
  EXPECT_EQ((L{}), split("", ";", true));
  EXPECT_EQ((L{"a", "b", "c"}), split("a b\tc", " \t", true));
  EXPECT_EQ((L{"a b"}), split("a b", "", true));
  // A zero byte in the text is never a separator.
  EXPECT_EQ((L{std::string("a\0b", 3)}), split(std::string("a\0b", 3), ";", true));
}

TEST(JoinStrings, SeparatorBetweenOnly) {
  EXPECT_EQ("a\nb\nc", joinStrings({"a", "b", "c"}, "\n", 0, -1));
  EXPECT_EQ("", joinStrings({}, "\n"));
  EXPECT_EQ("a", joinStrings({"a"}, "\n"));
  EXPECT_EQ("b,c", joinStrings({"a", "b", "c"}, ",", 1, 3));
  EXPECT_EQ("", joinStrings({"a", "b"}, ",", 1, 1));
}

TEST(ReplaceAll, ScansOnAfterTheInsertedText) {
  // The match at 0 becomes "b" and the scan resumes at 2, where the single "a" left cannot match.
  EXPECT_EQ("ba", replaced("aaa", "aa", "b", true));
  // Scanning the inserted text again would find a new match each time and never end.
  EXPECT_EQ("aa", replaced("a", "a", "aa", true));
  EXPECT_EQ("abc", replaced("abc", "", "x", false));
  EXPECT_EQ("abc", replaced("abc", "x", "y", false));
  EXPECT_EQ("xbxb", replaced("abab", "a", "x", true));
  EXPECT_EQ("<><>", replaced("$a$a", "$a", "<>", true));
  // The first three line feeds become two and the fourth is copied, so one pass can still leave a
  // run of three.
  EXPECT_EQ("\n\n\n", replaced("\n\n\n\n", "\n\n\n", "\n\n", true));
  EXPECT_EQ("b", replaced("ab", "a", "", true));
}

TEST(CollapseLineFeedRuns, SameAsRepeatedReplacement) {
  for (const char* text : {"", "a", "\n", "\n\n", "\n\n\n", "a\n\n\n\nb", "\n\n\n\n\n\n\n\nx\n\n\n",
                           "a\r\n\r\n\r\n", "x\n\ny\n\n\n\n\n\nz"}) {
    std::string repeated = text;
    // Each replacement shortens the text by one byte, so the loop ends.
    while (replaceAll(repeated, "\n\n\n", "\n\n")) {
    }
    std::string collapsed = text;
    collapseLineFeedRuns(collapsed);
    EXPECT_EQ(repeated, collapsed) << testing::PrintToString(text);
  }
}

TEST(Trim, BothEndsBySet) {
  std::string text = "  a b  ";
  EXPECT_EQ("a b", trim(text, " "));
  // trim changes its argument as well as returning the result.
  EXPECT_EQ("a b", text);
  text = "   ";
  EXPECT_EQ("", trim(text, " "));
  text = "\r\t a\n\r";
  EXPECT_EQ("\r\t a\n\r", trim(text));  // carriage return is not in the default set
  text = "\t a \n";
  EXPECT_EQ("a", trim(text));

  EXPECT_EQ("ab", trimmedRight("abc", "c"));
  EXPECT_EQ("", trimmedRight("ccc", "c"));
  EXPECT_EQ("cfg-", trimmedLeft("--cfg-", "-"));
  // With no byte outside the set the search gives npos, and erasing that many bytes from 0 empties
  // the text.
  EXPECT_EQ("", trimmedLeft("---", "-"));
}

TEST(ToLowerCase, AsciiLettersOnly) {
  EXPECT_EQ("eng", lowered("ENG"));
  EXPECT_EQ("-cfg_9", lowered("-CFG_9"));
  EXPECT_EQ("\xC1rv\xCDz", lowered("\xC1RV\xCDZ"));  // ÁRVÍZ in ISO 8859-2: accented capitals stay
}

TEST(LinesAndBlanks, LineNumbersAndBlankTexts) {
  EXPECT_EQ(1, lineOf("abc", 0));
  EXPECT_EQ(1, lineOf("a\nb\n", 1));
  EXPECT_EQ(2, lineOf("a\nb\n", 2));
  // A position past the end is cut to the size, 4: two line feeds precede it, so the line is 3.
  EXPECT_EQ(3, lineOf("a\nb\n", 99));
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank(" \t\r\n\n"));
  EXPECT_FALSE(isBlank("\n.\n"));
}

TEST(LinesAndBlanks, ACounterNumbersAsLineOfDoes) {
  const std::string text = "a\nbc\n\nd";
  // Forward, repeated, backward and past the end: each as lineOf numbers it.
  const std::size_t positions[] = {0, 2, 2, 5, 1, 6, 99, 3};
  LineCounter lines(text);
  for (std::size_t at : positions) EXPECT_EQ(lineOf(text, at), lines.lineOf(at)) << at;
}

TEST(IsIdentifier, LettersDigitsUnderscore) {
  EXPECT_FALSE(Generator::isIdentifier(""));
  EXPECT_TRUE(Generator::isIdentifier("_"));
  // A leading digit passes, since the bytes are checked against one set whatever their place.
  EXPECT_TRUE(Generator::isIdentifier("9a"));
  EXPECT_TRUE(Generator::isIdentifier("Abc_1"));
  EXPECT_FALSE(Generator::isIdentifier("a-b"));
  EXPECT_FALSE(Generator::isIdentifier("a b"));
  EXPECT_FALSE(Generator::isIdentifier("\xE1rv"));
  EXPECT_FALSE(Generator::isIdentifier(std::string("a\0", 2)));
}

TEST(PathWithSuffix, SuffixBeforeTheExtension) {
  const std::string sep(1, platform::pathSeparator());
  EXPECT_EQ("fulek.eng.htp", Generator::pathWithSuffix("fulek.htp", "eng"));
  EXPECT_EQ("fulek.eng", Generator::pathWithSuffix("fulek", "eng"));
  EXPECT_EQ("x.tar.eng.htp", Generator::pathWithSuffix("x.tar.htp", "eng"));
  EXPECT_EQ("tpl" + sep + "fulek.eng.htp",
            Generator::pathWithSuffix(("tpl" + sep + "fulek.htp").c_str(), "eng"));
  // The dot belongs to the directory, so the file has no extension and the suffix ends the path.
  EXPECT_EQ("a.b" + sep + "fulek.eng",
            Generator::pathWithSuffix(("a.b" + sep + "fulek").c_str(), "eng"));
  EXPECT_EQ("a.b" + sep + "fulek.htp",
            Generator::pathWithSuffix(("a.b" + sep + "fulek.htp").c_str(), ""));
}

// The limit applies to the finished path: 252 + 4 + 4 = 260 bytes is refused at the last append,
// so the message holds the whole path.
TEST(PathWithSuffix, TooLongForAPathBuffer) {
  std::string fits(251, 'x');  // 251 + ".eng" + ".htp" = 259 bytes
  EXPECT_EQ(fits + ".eng.htp", Generator::pathWithSuffix((fits + ".htp").c_str(), "eng"));
  std::string longer(252, 'x');
  EXPECT_EQ("tul hosszu utvonal: " + longer + ".eng.htp",
            errorOf([&] { Generator::pathWithSuffix((longer + ".htp").c_str(), "eng"); }));
}

TEST(NumberText, Decimal) {
  EXPECT_EQ("0", Generator::numberText(0));
  EXPECT_EQ("-5", Generator::numberText(-5));
  EXPECT_EQ("2147483647", Generator::numberText(2147483647));
  // The longest result: 11 characters and the terminator, within numberText's 16 bytes.
  EXPECT_EQ("-2147483648", Generator::numberText(INT32_MIN));
}

TEST(PathBufferCopy, BoundedAt259Bytes) {
  PathBuffer buffer;
  std::string fits(259, 'a');
  copyIntoPathBuffer(buffer, fits.c_str());
  EXPECT_EQ(fits, buffer.str());
  std::string tooLong(260, 'b');
  EXPECT_EQ("tul hosszu utvonal: " + tooLong,
            errorOf([&] { copyIntoPathBuffer(buffer, tooLong.c_str()); }));
  // The length is checked before any byte is copied.
  EXPECT_EQ(fits, buffer.str()) << "a refused copy leaves the buffer alone";

  copyIntoPathBuffer(buffer, std::string(258, 'c').c_str());
  appendToPathBuffer(buffer, "d");
  EXPECT_EQ(std::string(258, 'c') + "d", buffer.str());
  // The buffer already holds 259 bytes, so one more is refused.
  EXPECT_EQ("tul hosszu utvonal: " + std::string(258, 'c') + "de",
            errorOf([&] { appendToPathBuffer(buffer, "e"); }));
}
