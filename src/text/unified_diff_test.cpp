#include "text/unified_diff.h"

#include <gtest/gtest.h>

#include <string>

// Each expected text is what GNU diff -u --label old --label new writes for
// the two texts.
TEST(UnifiedDiff, WritesHunksAsGnuDiff) {
  struct {
    const char* oldText;
    const char* newText;
    const char* diff;
  } cases[] = {
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n", "1\n2\n3\n4\nfive\n6\n7\n8\n9\n",
       "--- old\n+++ new\n@@ -2,7 +2,7 @@\n 2\n 3\n 4\n-5\n+five\n 6\n 7\n 8\n"},
      {"a\nb\nc\n", "x\nb\nc\n", "--- old\n+++ new\n@@ -1,3 +1,3 @@\n-a\n+x\n b\n c\n"},
      {"a\nb\nc\n", "a\nb\nc\nd\n", "--- old\n+++ new\n@@ -1,3 +1,4 @@\n a\n b\n c\n+d\n"},
      {"a\n", "b\n", "--- old\n+++ new\n@@ -1 +1 @@\n-a\n+b\n"},
      // An empty side is written as the line before the range and 0.
      {"", "a\nb\n", "--- old\n+++ new\n@@ -0,0 +1,2 @@\n+a\n+b\n"},
      {"a\nb\n", "", "--- old\n+++ new\n@@ -1,2 +0,0 @@\n-a\n-b\n"},
      // Six unchanged lines between two changes keep them in one hunk...
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n",
       "x\n2\n3\n4\n5\n6\n7\ny\n9\n10\n11\n12\n13\n14\n",
       "--- old\n+++ new\n@@ -1,11 +1,11 @@\n-1\n+x\n 2\n 3\n 4\n 5\n 6\n 7\n-8\n+y\n 9\n 10\n "
       "11\n"},
      // ... seven make two.
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n11\n12\n13\n14\n",
       "x\n2\n3\n4\n5\n6\n7\n8\ny\n10\n11\n12\n13\n14\n",
       "--- old\n+++ new\n@@ -1,4 +1,4 @@\n-1\n+x\n 2\n 3\n 4\n@@ -6,7 +6,7 @@\n 6\n 7\n "
       "8\n-9\n+y\n 10\n"
       " 11\n 12\n"},
      {"1\n2\n3\n4\n5\n6\n7\n8\n9\n10\n", "0\n1\n2\n3\n4\n5\n6\n7\n8\n10\n",
       "--- old\n+++ new\n@@ -1,3 +1,4 @@\n+0\n 1\n 2\n 3\n@@ -6,5 +7,4 @@\n 6\n 7\n 8\n-9\n 10\n"},
      // A last line without its line feed differs from the same line with one.
      {"a\nb\n", "a\nb",
       "--- old\n+++ new\n@@ -1,2 +1,2 @@\n a\n-b\n+b\n\\ No newline at end of file\n"},
      {"a\nb", "x\nb",
       "--- old\n+++ new\n@@ -1,2 +1,2 @@\n-a\n+x\n b\n\\ No newline at end of file\n"},
      {"same\n", "same\n", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.diff, unifiedDiff("old", "new", c.oldText, c.newText, 3, "\n"))
        << testing::PrintToString(c.oldText) << " -> " << testing::PrintToString(c.newText);
  }
}

TEST(UnifiedDiff, EndsEveryLineAsAsked) {
  EXPECT_EQ("--- /dev/null\r\n+++ p\r\n@@ -0,0 +1 @@\r\n+a\r\n\\ No newline at end of file\r\n",
            unifiedDiff("/dev/null", "p", "", "a", 3, "\r\n"));
  EXPECT_EQ("--- o\r\n+++ n\r\n@@ -1,2 +1,2 @@\r\n-a\r\n+b\r\n c\r\n",
            unifiedDiff("o", "n", "a\nc\n", "b\nc\n", 1, "\r\n"));
}

// A CR is a byte of its line wherever it stands; with "\n" as the line end
// every line is written as it is.
TEST(UnifiedDiff, LinesAreTheirBytes) {
  EXPECT_EQ("--- o\n+++ n\n@@ -1,3 +1,3 @@\n a\r\n-b \r\n+b\r\n c\rd\n",
            unifiedDiff("o", "n", "a\r\nb \r\nc\rd\n", "a\r\nb\r\nc\rd\n", 3, "\n"));
  EXPECT_EQ("--- o\n+++ n\n@@ -1 +1 @@\n-a\rb\r\n\\ No newline at end of file\n+a\rb\r\n",
            unifiedDiff("o", "n", "a\rb\r", "a\rb\r\n", 3, "\n"));
  EXPECT_EQ("", unifiedDiff("o", "n", "a\r\n", "a\r\n", 3, "\n"));
}

// Each quoted form is what GNU diff writes for the name, but for the bytes
// below 0x20 that it escapes with a letter of their own (\a \b \v \f), 0x7F,
// which it leaves, and which are octal here.
TEST(UnifiedDiff, QuotesNamesAsPatchReadsThem) {
  struct {
    const char* name;
    const char* quoted;
  } cases[] = {
      {"www/index.html", "www/index.html"},
      {"/dev/null", "/dev/null"},
      {"", ""},
      {"a-b_c.~+,=@%:#!'$()[]{}<>|;&*?", "a-b_c.~+,=@%:#!'$()[]{}<>|;&*?"},
      {"www/a b.html", "\"www/a b.html\""},
      {" ", "\" \""},
      {"a\tb", "\"a\\tb\""},
      {"a\rb\nc", "\"a\\rb\\nc\""},
      {"a\"b", "\"a\\\"b\""},
      {"a\\b", "\"a\\\\b\""},
      {"\x01\x07\x1f", "\"\\001\\007\\037\""},
      {"a\x7f", "\"a\\177\""},
      {"\xe1rv\xedz.html", "\"\\341rv\\355z.html\""},
      {"\xff\x80", "\"\\377\\200\""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.quoted, quotedFileName(c.name)) << testing::PrintToString(c.name);
  }
  EXPECT_EQ("--- /dev/null\n+++ \"a b\"\n@@ -0,0 +1 @@\n+x\n",
            unifiedDiff("/dev/null", "a b", "", "x\n", 3, "\n"));
}
