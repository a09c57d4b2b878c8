#include "text/text_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "generator.h"
#include "platform/platform.h"
#include "run/checking_output.h"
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
  // The diff's own lines end in one line feed; the file's lines are its bytes,
  // here those that the platform's text stream writes.
  const std::string eol = platform::textStreamBytes("\n");
  writeFile("p.html", "a" + eol + "b" + eol);
  checking.writeIfChanged("p.html", "a\nb\n");
  checking.writeIfChanged("p.html", "a\nc\n");
  checking.writeIfChanged("q.html", "x\n");
  EXPECT_EQ(" + p.html valtozna\r\n--- p.html\n+++ p.html\n@@ -1,2 +1,2 @@\n a" + eol + "-b" + eol +
                "+c" + eol + " + q.html valtozna\r\n--- /dev/null\n+++ q.html\n@@ -0,0 +1 @@\n+x" +
                eol,
            out.str());
}

// The diff goes from the bytes on disk, or those that an earlier write of the
// run would have left, to the bytes that a run writes.
TEST_F(CheckMode, DiffIsOfTheBytesOnDiskAndOfTheBytesARunWrites) {
  const std::string eol = platform::textStreamBytes("\n");
  // Trailing blanks, a lone CR inside a line, CR LF and a last line without
  // its line feed: bytes that reading back does not give.
  writeFile("p.html", "a  \r\nsame" + eol + "x\ry \r\nold \t");
  const std::string content = "a\nsame\nx\ry\nnew\n";
  WritingOutput writing(out, false);
  Generator run(out, err, &writing);
  makeDir("run");
  const std::string runPath = std::string("run") + platform::pathSeparator() + "p.html";
  run.writeIfChanged(runPath.c_str(), content);
  ASSERT_EQ("a" + eol + "same" + eol + "x\ry" + eol + "new" + eol, readFile(runPath));
  out.str("");

  CheckingOutput output(out, true, false);
  Generator checking(out, err, &output);
  checking.writeIfChanged("p.html", content);
  checking.writeIfChanged("p.html", "a\nsame\nz\n");
  EXPECT_EQ(" + p.html valtozna\r\n--- p.html\n+++ p.html\n@@ -1,4 +1,4 @@\n-a  \r\n+a" + eol +
                " same" + eol + "-x\ry \r\n-old \t\n\\ No newline at end of file\n+x\ry" + eol +
                "+new" + eol +
                // The second write is judged against the bytes the first leaves.
                " + p.html valtozna\r\n--- p.html\n+++ p.html\n@@ -1,4 +1,3 @@\n a" + eol +
                " same" + eol + "-x\ry" + eol + "-new" + eol + "+z" + eol,
            out.str());
  EXPECT_EQ("a  \r\nsame" + eol + "x\ry \r\nold \t", readFile("p.html"));
}

// A name is quoted where patch needs it, and holds "/" between its components
// on every platform; the page line keeps the platform's separator.
TEST_F(CheckMode, DiffNamesArePatchNames) {
  CheckingOutput output(out, true, false);
  Generator checking(out, err, &output);
  makeDir("w w");
  const std::string path = std::string("w w") + platform::pathSeparator() + "p.html";
  checking.writeIfChanged(path.c_str(), "x\n");
  EXPECT_EQ(" + " + path + " valtozna\r\n--- /dev/null\n+++ \"w w/p.html\"\n@@ -0,0 +1 @@\n+x" +
                platform::textStreamBytes("\n"),
            out.str());
}

TEST_F(CheckMode, LanguageDirectoryIsOnlyTested) {
  CheckingOutput checking(out, false, false);
  WritingOutput writing(out, false);
  makeDir("www");
  std::string eng = std::string("www") + platform::pathSeparator() + "eng";
  EXPECT_TRUE(checking.makeDirectory(eng.c_str()));
  EXPECT_FALSE(exists(eng));
  std::string nowhere = std::string("nincs") + platform::pathSeparator() + "eng";
  EXPECT_FALSE(checking.makeDirectory(nowhere.c_str()));
  writeFile(eng, "a file\n");
  EXPECT_FALSE(checking.makeDirectory(eng.c_str()));
  // A run makes it.
  std::string ger = std::string("www") + platform::pathSeparator() + "ger";
  EXPECT_TRUE(writing.makeDirectory(ger.c_str()));
  EXPECT_TRUE(platform::pathIsDirectory(ger.c_str()));
}

// A removal is only remembered: the file stays on disk, and the run reads and
// writes the path as a removed one.
TEST_F(CheckMode, RemovalIsRememberedAndItsDiffRemovesEveryLine) {
  CheckingOutput output(out, true, false);
  Generator checking(out, err, &output);
  const std::string eol = platform::textStreamBytes("\n");
  writeFile("old.html", "a" + eol + "b \r\nc");
  output.removeFile("old.html");
  EXPECT_TRUE(exists("old.html"));
  EXPECT_EQ("", checking.readTextFile("old.html", false));
  EXPECT_EQ("nyitasi hiba: old.html | No such file or directory",
            errorAndNotesOf([&] { checking.readTextFile("old.html", true); }));
  // Written again, it is a new file.
  checking.writeIfChanged("old.html", "x\n");
  EXPECT_EQ("x\n", checking.readTextFile("old.html", true));
  // A file that the run would write is removed with the bytes it would leave.
  output.removeFile("old.html");
  EXPECT_EQ(" - old.html torolne\r\n--- old.html\n+++ /dev/null\n@@ -1,3 +0,0 @@\n-a" + eol +
                "-b \r\n-c\n\\ No newline at end of file\n"
                " + old.html valtozna\r\n--- /dev/null\n+++ old.html\n@@ -0,0 +1 @@\n+x" +
                eol + " - old.html torolne\r\n--- old.html\n+++ /dev/null\n@@ -1 +0,0 @@\n-x" + eol,
            out.str());
  EXPECT_EQ("a" + eol + "b \r\nc", readFile("old.html"));
  EXPECT_EQ(1, output.counts().changed);
  EXPECT_EQ(2, output.counts().removed);
  EXPECT_EQ(1, output.counts().files);
  EXPECT_EQ((std::vector<std::string>{"old.html", "old.html", "old.html"}), output.changedPaths());
}

// The removal lines are printed under -quiet, as the lines of written files.
TEST_F(CheckMode, RemovalLinesAreNotQuiet) {
  writeFile("a.html", "a\n");
  writeFile("b.html", "b\n");
  CheckingOutput checking(out, false, true);
  checking.removeFile("a.html");
  WritingOutput writing(out, true);
  writing.removeFile("b.html");
  EXPECT_EQ(" - a.html torolne\r\n - b.html torolve\r\n", out.str());
  EXPECT_TRUE(exists("a.html"));
  EXPECT_FALSE(exists("b.html"));
}
