/*
 * Compares what a checking run foretells with what is really written or read. The first test
 * writes real files to prove the read-back prediction; the others drive a CheckingOutput, mostly
 * through a Generator, and look at its lines in out, its counts and the untouched directory.
 * Writes within a test build on each other, so their order decides the expected results.
 */
#include "text/text_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "generator.h"
#include "platform/platform.h"
#include "run/check_mode.h"
#include "test_helpers.h"
#include "text/writing_output.h"

using CheckMode = TempDirTest;

// What readBackOf predicts must be what a file written through the platform's
// text stream reads back as.
TEST_F(CheckMode, ReadBackMatchesReadingTheWrittenFile) {
  const char* contents[] = {"",     "a\n",    "a",       "a \n",  "\ta\t\n",    "a\r\nb\n",
                            "\n\n", "x\ry\n", "a\t \nb", "  a\n", "a\n\n\nb\n", "\r\n\t\r z \r\n"};
  for (const char* content : contents) {
    std::ofstream stream;
    ASSERT_TRUE(platform::openTextOutput(stream, "f.txt"));
    stream << content;
    stream.close();
    EXPECT_EQ(generator.readTextFile("f.txt", true), normalisedText(content))
        << testing::PrintToString(content);
  }
  // The leading tab and the closing space and carriage return go, but the tab after the letter
  // stays.
  EXPECT_EQ("a\t", lineAsRead("\ta\t \r"));
}

TEST_F(CheckMode, JudgesWithoutWritingAndRemembersWhatAWriteWouldLeave) {
  CheckingOutput output(out, false, false);
  Generator checking(out, err, &output);
  writeFile("kept.txt", "same\r\n");
  checking.writeIfChanged("kept.txt", "same\n");
  checking.writeIfChanged("new.txt", "one \n");
  EXPECT_FALSE(exists("new.txt"));
  // The second write of a path is judged against what the first would leave.
  checking.writeIfChanged("new.txt", "one\n");
  checking.writeIfChanged("new.txt", "two\n");
  EXPECT_EQ("two\n", checking.readTextFile("new.txt", true));
  EXPECT_EQ(
      " + kept.txt maradt\r\n + new.txt valtozna\r\n + new.txt maradt\r\n"
      " + new.txt valtozna\r\n",
      out.str());
  // Two writes are kept, "same\n" and the repeated "one\n"; two are changed, "one \n" against no
  // file and "two\n" against the pending "one\n".
  EXPECT_EQ(4, output.counts().files);
  EXPECT_EQ(2, output.counts().changed);
  EXPECT_EQ(2, output.counts().kept);
  EXPECT_FALSE(exists("new.txt"));
  EXPECT_EQ("same\r\n", readFile("kept.txt"));
  // An empty content to a missing path is no change, as in a run.
  checking.writeIfChanged("empty.txt", "");
  EXPECT_EQ(5, output.counts().files);
  EXPECT_EQ(3, output.counts().kept);
}

TEST_F(CheckMode, DiffFollowsTheChangedLineAndQuietDropsUnchangedOnes) {
  CheckingOutput output(out, true, true);
  Generator checking(out, err, &output, nullptr, true);
  writeFile("p.html", "a\nb\n");
  checking.writeIfChanged("p.html", "a\nb\n");
  checking.writeIfChanged("p.html", "a\nc\n");
  checking.writeIfChanged("q.html", "x\n");
  // The first write of p.html matches the disk and prints nothing. For q.html, which does not
  // exist, the old side is /dev/null with the empty range 0,0.
  EXPECT_EQ(
      " + p.html valtozna\r\n--- p.html\r\n+++ p.html\r\n@@ -1,2 +1,2 @@\r\n a\r\n-b\r\n+c\r\n"
      " + q.html valtozna\r\n--- /dev/null\r\n+++ q.html\r\n@@ -0,0 +1 @@\r\n+x\r\n",
      out.str());
}

TEST_F(CheckMode, LanguageDirectoryIsOnlyTested) {
  CheckingOutput checking(out, false, false);
  WritingOutput writing(out, false);
  makeDir("www");
  std::string eng = std::string("www") + platform::pathSeparator() + "eng";
  EXPECT_TRUE(checking.makeDirectory(eng.c_str()));
  EXPECT_FALSE(exists(eng));
  // The parent directory does not exist, so nothing could be made in it.
  std::string nowhere = std::string("nincs") + platform::pathSeparator() + "eng";
  EXPECT_FALSE(checking.makeDirectory(nowhere.c_str()));
  // The same path was accepted above and is remembered as made, yet a file now lying there makes
  // the second call return false.
  writeFile(eng, "a file\n");
  EXPECT_FALSE(checking.makeDirectory(eng.c_str()));
  // A run makes it.
  std::string ger = std::string("www") + platform::pathSeparator() + "ger";
  EXPECT_TRUE(writing.makeDirectory(ger.c_str()));
  EXPECT_TRUE(platform::pathIsDirectory(ger.c_str()));
}
