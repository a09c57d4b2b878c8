/*
 * Exercises the trimming rules of reading, the replacement of pages and lists through a temporary
 * file, the removal of files and the encoding decision, mostly on real files at relative paths.
 * Tests of the TextFiles fixture drive either the free functions or the fixture's generator, whose
 * messages gather in the shared stream out, so an expected string there lists the messages of a
 * whole test in order. Failures are compared as text: errorOf gives the error alone,
 * errorAndNotesOf appends the system's reason after a bar. Tests that need symbolic links or
 * effective permission bits skip themselves where the platform or user does not provide them.
 */
#include "text/text_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "generator.h"
#include "platform/platform.h"
#include "test_helpers.h"
#include "text/encoding.h"
#include "text/kept_texts.h"
#include "text/writing_output.h"
#include "text/utf8_input.h"

using TextFiles = TempDirTest;

TEST_F(TextFiles, ReadsNormalisedLines) {
  // Trimming runs in two steps, so their order shows in the result. For "a\t " the last character
  // is a blank, which stops the removal of CR, LF and tab; the blank then goes and "a\t" remains.
  // Leading blanks stay, since blanks are removed at the end only.
  struct {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"a\r\n\r\nb\r\n", "a\n\nb\n"},
      {"a  ", "a\n"},
      {"\ta\t", "a\n"},
      {"  a", "  a\n"},
      {"a\t \n", "a\t\n"},  // the spaces covered the tab when tabs were trimmed
      {"", ""},
      {"\n", "\n"},
      {"x\ry\r\r\n", "x\ry\n"},  // a lone carriage return is no line end
      {"\r\n\t\r z \r\n", "\n z\n"},
  };
  for (const auto& c : cases) {
    writeFile("f.txt", c.bytes);
    EXPECT_EQ(c.text, generator.readTextFile("f.txt", true)) << testing::PrintToString(c.bytes);
  }
}

// One rule trims a line, whether it is read from a file or given alone; a
// line feed given to lineAsRead is trimmed at its ends like CR and tab.
TEST(LineAsRead, TrimsAsReadingTrimsEachLine) {
  // In "a\n \n" the last line feed goes first, then the blank it uncovered, and the inner line
  // feed stays because that step is not repeated: "a\n".
  struct {
    const char* line;
    const char* trimmed;
  } cases[] = {
      {"", ""},          {"a", "a"},         {"\ta\t \r", "a\t"},   {"  a  ", "  a"},
      {"\r\t\r", ""},    {"x\ry\r", "x\ry"}, {" \t ", " \t"},       {"\n a \n", " a"},
      {"a\n \n", "a\n"}, {"\r\na\r\n", "a"}, {"a \t\r ", "a \t\r"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.trimmed, lineAsRead(c.line)) << testing::PrintToString(c.line);
    const std::string line = c.line;
    // Only a single non-empty line can be compared with normalisedText. The empty text holds no
    // line, so it gives "" and not "\n", and a text with a line feed inside would be split into
    // several lines.
    if (!line.empty() && line.find('\n') == std::string::npos) {
      EXPECT_EQ(std::string(c.trimmed) + "\n", normalisedText(line))
          << testing::PrintToString(line);
    }
  }
}

TEST_F(TextFiles, MissingFilesAndDirectories) {
  // With mustExist false only a missing path is excused; a directory at the path still raises the
  // error of opening.
  EXPECT_EQ("", generator.readTextFile("nincs.txt", false));
  EXPECT_EQ("nyitasi hiba: nincs.txt", errorOf([&] { generator.readTextFile("nincs.txt", true); }));
  makeDir("dir");
  EXPECT_EQ("nyitasi hiba: dir", errorOf([&] { generator.readTextFile("dir", false); }));
  // Errors of reading are raised and leave both streams empty.
  EXPECT_EQ("", out.str() + err.str());
}

// The bytes as they stand on disk: no line end translated, nothing trimmed.
TEST_F(TextFiles, ReadsTheBytesOnDisk) {
  // The control character 0x1a ends a file read in text mode on Windows, so its case shows that
  // reading goes past it. The text with a zero byte needs its length of 4 given, as a string made
  // from the bare pointer would end at "a".
  const std::string contents[] = {"",
                                  "a\r\n\r\nb\r\n",
                                  "a  ",
                                  "x\ry\r\r\n",
                                  "\x1a z\n",
                                  std::string("a\0b\n", 4),
                                  "\xef\xbb\xbf\t\n"};
  for (const std::string& bytes : contents) {
    writeFile("f.txt", bytes);
    EXPECT_EQ(bytes, readBytesFromDisk("f.txt", true)) << testing::PrintToString(bytes);
  }
  // Unlike a missing path, a directory raises even where the file need not exist.
  EXPECT_EQ("", readBytesFromDisk("nincs.txt", false));
  EXPECT_EQ("nyitasi hiba: nincs.txt", errorOf([&] { readBytesFromDisk("nincs.txt", true); }));
  makeDir("dir");
  EXPECT_EQ("nyitasi hiba: dir", errorOf([&] { readBytesFromDisk("dir", false); }));
}

TEST_F(TextFiles, EmptyFilesOnDisk) {
  // Emptiness is judged by bytes and not by text: a lone blank, line feed or byte order mark makes
  // the file count as holding something.
  struct {
    const char* bytes;
    bool empty;
  } cases[] = {{"", true}, {"\n", false}, {" ", false}, {"\x1a", false}, {"\xef\xbb\xbf", false}};
  for (const auto& c : cases) {
    writeFile("f.txt", c.bytes);
    EXPECT_EQ(c.empty, isEmptyFile("f.txt")) << testing::PrintToString(c.bytes);
  }
  // A missing path reads as the empty text, yet it is not an empty file; the two questions have
  // different answers.
  EXPECT_FALSE(isEmptyFile("nincs.txt"));
  makeDir("dir");
  EXPECT_FALSE(isEmptyFile("dir"));
}

TEST(ReadTrimmedLine, CountsDeliveredLinesOnly) {
  // The second line has no line feed and is still delivered, trimmed of its leading tab. The third
  // call finds nothing, returns false and leaves the counter at 2.
  std::istringstream twoLines("one \r\n\ttwo");
  std::string line;
  int32_t counter = 0;
  ASSERT_TRUE(Generator::readTrimmedLine(twoLines, line, counter));
  EXPECT_EQ("one", line);
  ASSERT_TRUE(Generator::readTrimmedLine(twoLines, line, counter));
  EXPECT_EQ("two", line);
  EXPECT_FALSE(Generator::readTrimmedLine(twoLines, line, counter));
  EXPECT_EQ(2, counter);

  // A final line feed ends the line "x" and does not begin an empty one, so the second call fails
  // at the end of the stream and the counter stays at 1.
  std::istringstream endsWithLineFeed("x\n");
  counter = 0;
  EXPECT_TRUE(Generator::readTrimmedLine(endsWithLineFeed, line, counter));
  EXPECT_FALSE(Generator::readTrimmedLine(endsWithLineFeed, line, counter));
  EXPECT_TRUE(endsWithLineFeed.eof());
  EXPECT_EQ(1, counter);
}

TEST_F(TextFiles, WritesOnlyWhatChanged) {
  // The decision to write compares the content with the normalised text of the file on disk. The
  // first call finds no file, which reads as "" and differs; the second finds its own output and
  // leaves it.
  generator.writeIfChanged("p.html", "a\nb\n");
  EXPECT_EQ("a\nb\n", readText("p.html"));
  generator.writeIfChanged("p.html", "a\nb\n");
  // These bytes normalise to "a\nb\n", the very content offered next, so the file keeps its blanks
  // and its CR.
  writeFile("q.html", "a  \r\nb");
  generator.writeIfChanged("q.html", "a\nb\n");
  EXPECT_EQ("a  \r\nb", readFile("q.html")) << "equal after normalisation: left untouched";
  // A missing file reads as the empty text, so empty content counts as unchanged and no file is
  // made.
  generator.writeIfChanged("empty.html", "");
  EXPECT_FALSE(exists("empty.html"));
  EXPECT_EQ(" + p.html OK\r\n + p.html maradt\r\n + q.html maradt\r\n + empty.html maradt\r\n",
            out.str());
}

TEST_F(TextFiles, ContentThatNeverReadsBackIsWrittenEveryTime) {
  // Normalised text has no trimmable line ends and closes with a line feed, and each of these
  // contents breaks that. "a" is read back as "a\n", for example, so the second call sees a
  // difference again and writes once more.
  for (const char* content : {"a \n", "\ta\n", "a\t\n", "a\r\n", "a"}) {
    // The stream gathers messages over the whole test; emptying it lets each round be compared
    // with its own two.
    out.str("");
    generator.writeIfChanged("p.html", content);
    generator.writeIfChanged("p.html", content);
    EXPECT_EQ(" + p.html OK\r\n + p.html OK\r\n", out.str()) << testing::PrintToString(content);
    EXPECT_EQ(content, readText("p.html"));
  }
}

TEST_F(TextFiles, WriteFailuresLeaveTheOldFile) {
  makeDir("www");
  // The old content is read before anything is written, so a directory in the page's place fails
  // with the error of opening and not with that of writing.
  EXPECT_EQ("nyitasi hiba: www", errorOf([&] { generator.writeIfChanged("www", "x\n"); }));
  // Here reading succeeds, as the missing path gives the empty text, and it is the write into a
  // directory that does not exist that fails.
  EXPECT_EQ("nem irhato nincs/p.html",
            errorOf([&] { generator.writeIfChanged("nincs/p.html", "x\n"); }));
  EXPECT_EQ("", out.str());
}

TEST_F(TextFiles, ErrorsNoteTheSystemsReason) {
  makeDir("www");
  writeFile("p.html", "old\n");
  const std::string nowhere = std::string("nincs") + platform::pathSeparator() + "p.html";
  EXPECT_EQ("nyitasi hiba: www | Is a directory",
            errorAndNotesOf([&] { readTextFromDisk("www", false); }));
  EXPECT_EQ("nyitasi hiba: nincs.txt | No such file or directory",
            errorAndNotesOf([&] { readTextFromDisk("nincs.txt", true); }));
  EXPECT_EQ("nem irhato " + nowhere + " | No such file or directory",
            errorAndNotesOf([&] { replaceFileContent(nowhere.c_str(), "x\n"); }));
  // Nothing failed in the system that could say why the name is taken.
  makeDir(".varnok-tmp");
  EXPECT_EQ("nem irhato p.html", errorAndNotesOf([&] { replaceFileContent("p.html", "x\n"); }));
  EXPECT_EQ("old\n", readFile("p.html"));

  // createDirectory reports through its return value and does not raise; the reason can be had
  // only from the failure object handed in.
  SystemFailure failure;
  EXPECT_NE(0, createDirectory("www", &failure));
  EXPECT_EQ("File exists", platform::failureReason(failure));
}

TEST_F(TextFiles, ReplacementKeepsNoTemporaryFile) {
  writeFile("p.html", "old\n");
  generator.writeIfChanged("p.html", "new\n");
  EXPECT_EQ("new\n", readText("p.html"));
  // The rename moves the temporary file onto the page, so its name is free again afterwards.
  EXPECT_FALSE(exists(".varnok-tmp"));
}

// What may stand at the temporary name when a page is written: a file there is
// what a killed run left and gives way; anything else is not ours to remove.
TEST_F(TextFiles, WhatStandsAtTheTemporaryName) {
  // Each case starts from a page holding "old\n". Content equal to that needs no write, which
  // separates clearing a leftover, done either way, from the refusal over a directory, which comes
  // only when a write is needed.
  struct {
    const char* name;
    bool directory;  // else a regular file, the leftover of a killed run
    const char* content;
    const char* error;
    const char* page;
  } const cases[] = {
      {"a leftover is replaced", false, "new\n", "<no error>", "new\n"},
      {"a leftover goes also where nothing is written", false, "old\n", "<no error>", "old\n"},
      {"a directory stops the write", true, "new\n", "nem irhato p.html", "old\n"},
      {"a directory stays where nothing is written", true, "old\n", "<no error>", "old\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile("p.html", "old\n");
    if (c.directory)
      makeDir(".varnok-tmp");
    else
      writeFile(".varnok-tmp", "half a pa");
    EXPECT_EQ(c.error, errorOf([&] { generator.writeIfChanged("p.html", c.content); }));
    EXPECT_EQ(c.page, readText("p.html"));
    // The two checks together tell three outcomes apart: a directory made by the case still stands
    // as a directory, and a leftover file is gone altogether.
    EXPECT_EQ(c.directory, platform::pathIsDirectory(".varnok-tmp"));
    EXPECT_EQ(c.directory, exists(".varnok-tmp"));
    // Frees the name for the next case, which may put the other kind of entry there.
    std::filesystem::remove(".varnok-tmp");
  }
  // Four cases give three messages, because the one that raises prints nothing.
  EXPECT_EQ(" + p.html OK\r\n + p.html maradt\r\n + p.html maradt\r\n", out.str());
}

TEST_F(TextFiles, TemporaryFileLiesInThePagesDirectory) {
  makeDir("www/eng");
  writeFile("www/eng/.varnok-tmp", "left\n");
  // Same name in the working directory, but not beside the page: it must be left alone, while the
  // one in www/eng gives way.
  writeFile(".varnok-tmp", "not in the page's directory\n");
  generator.writeIfChanged("www/eng/p.html", "new\n");
  EXPECT_FALSE(exists("www/eng/.varnok-tmp"));
  EXPECT_EQ("not in the page's directory\n", readFile(".varnok-tmp"));
}

TEST_F(TextFiles, LongFileNamesAreReplacedTooAndNothingIsLeft) {
  // A name this long had no room for a suffixed temporary name of its own.
  const std::string name = std::string(250, 'p');
  // With ".varnok-tmp" appended the name would have 250 + 11 = 261 characters, above the 255 that
  // common file systems allow. The fixed temporary name does not grow with the page's name.
  writeFile(name, "old\n");
  generator.writeIfChanged(name.c_str(), "new\n");
  EXPECT_EQ("new\n", readText(name));
  EXPECT_FALSE(exists(".varnok-tmp"));
}

TEST_F(TextFiles, SymbolicLinksAreWrittenThrough) {
  namespace fs = std::filesystem;
  makeDir("www");
  writeFile("pages/p.html", "old\n");
  std::error_code noLinks;
  // A relative link target is resolved from the directory of the link, so the step up from www is
  // needed to reach pages. This first link also probes for support: the error code form reports a
  // refusal instead of throwing, and the test can skip.
  fs::create_symlink(fs::path("..") / "pages" / "p.html", fs::path("www") / "p.html", noLinks);
  if (noLinks) GTEST_SKIP() << "no symbolic links here: " << noLinks.message();
  // Sets bits that a newly made file would commonly not have, so finding them after the write
  // shows that they were carried over from the old file.
  fs::permissions("pages/p.html", fs::perms::owner_read | fs::perms::owner_write);
  fs::create_symlink("nincs.html", fs::path("www") / "dangling.html");

  generator.writeIfChanged("www/p.html", "new\n");
  EXPECT_TRUE(fs::is_symlink("www/p.html"));
  EXPECT_EQ("new\n", readText("pages/p.html"));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write,
            fs::status("pages/p.html").permissions());
  // The temporary file belongs beside the file that the link names; neither that directory nor the
  // link's own may keep one.
  EXPECT_FALSE(exists("pages/.varnok-tmp"));
  EXPECT_FALSE(exists("www/.varnok-tmp"));

  // A dangling link reads as a missing file, so the difference leads to a write, which is refused.
  // The link stays and its missing target is not created through it.
  EXPECT_EQ("nem irhato www/dangling.html",
            errorOf([&] { generator.writeIfChanged("www/dangling.html", "x\n"); }));
  EXPECT_TRUE(fs::is_symlink("www/dangling.html"));
  EXPECT_FALSE(exists("www/nincs.html"));
  // Nothing to write, nothing to refuse.
  generator.writeIfChanged("www/dangling.html", "");
  EXPECT_EQ(" + www/p.html OK\r\n + www/dangling.html maradt\r\n", out.str());
}

TEST_F(TextFiles, ReplacedFileKeepsItsPermissions) {
  namespace fs = std::filesystem;
  writeFile("p.html", "old\n");
  fs::permissions("p.html", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Read back from the file instead of taken from the constants, since a platform may store only
  // part of the bits that were asked for.
  fs::perms before = fs::status("p.html").permissions();
  generator.writeIfChanged("p.html", "new\n");
  EXPECT_EQ(before, fs::status("p.html").permissions());
}

TEST_F(TextFiles, ReadOnlyFileStaysUntouched) {
  namespace fs = std::filesystem;
  writeFile("p.html", "old\n");
  fs::permissions("p.html",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // The superuser may write any file; then there is nothing to show here.
  if (platform::isWritableFile("p.html")) GTEST_SKIP() << "this user may write read-only files";
  // On POSIX systems a rename needs write access to the directory only and would replace a
  // read-only file, so the refusal has to come from looking at the file's own permission.
  EXPECT_EQ("nem irhato p.html", errorOf([&] { generator.writeIfChanged("p.html", "new\n"); }));
  EXPECT_EQ("old\n", readFile("p.html"));
  EXPECT_FALSE(exists(".varnok-tmp"));
  EXPECT_EQ("nem irhato p.html | Permission denied",
            errorAndNotesOf([&] { generator.writeIfChanged("p.html", "new\n"); }));
  // Gives the write permission back before the test ends, as Windows may refuse to delete a
  // read-only file.
  fs::permissions("p.html", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(TextFiles, CreateDirectoryStatus) {
  EXPECT_EQ(0, createDirectory("eng"));
  EXPECT_TRUE(platform::pathIsDirectory("eng"));
  // The code itself depends on the platform, so only its range is checked. An existing directory
  // is EEXIST, 17, on Linux, and ERROR_ALREADY_EXISTS, 183, on Windows, which is capped to 33.
  int existing = createDirectory("eng");
  EXPECT_GT(existing, 0);
  EXPECT_LE(existing, 33);
  // Only the last component is created, so a missing parent is an error and is not made on the
  // way.
  int noParent = createDirectory("nincs/eng");
  EXPECT_GT(noParent, 0);
  EXPECT_LE(noParent, 33);
  // A name longer than any file system takes fails with a code above 32 on
  // both platforms (ENAMETOOLONG, ERROR_FILENAME_EXCED_RANGE and the like),
  // which is capped.
  EXPECT_EQ(33, createDirectory(std::string(300, 'x').c_str()));
}

namespace {

// `path` with the platform's separator for every "/".
std::string native(std::string path) {
  for (char& c : path) {
    if (c == '/') c = platform::pathSeparator();
  }
  return path;
}

}  // namespace

TEST_F(TextFiles, HeldReplacementMakesItsTemporaryFileAtOnce) {
  {
    // The inner block bounds the object's life: the temporary file exists, empty, from the
    // constructor on, and the destructor removes it at the closing brace. The list itself is not
    // touched in between.
    HeldReplacement list("list.txt");
    EXPECT_EQ("", readFile("list.txt.varnok-tmp"));
    EXPECT_FALSE(exists("list.txt"));
  }
  // Unused, it leaves nothing.
  EXPECT_FALSE(exists("list.txt.varnok-tmp"));
  EXPECT_FALSE(exists("list.txt"));
  // A killed run's temporary file gives way.
  writeFile("list.txt.varnok-tmp", "half a li");
  {
    HeldReplacement list("list.txt");
    // Empty, so the half-written bytes were dropped and not appended to.
    EXPECT_EQ("", readFile("list.txt.varnok-tmp"));
  }
  EXPECT_FALSE(exists("list.txt.varnok-tmp"));
}

TEST_F(TextFiles, HeldReplacementWritesTheBytesAsTheyAre) {
  namespace fs = std::filesystem;
  writeFile("list.txt", "old\r\n");
  fs::permissions("list.txt",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::perms before = fs::status("list.txt").permissions();
  {
    HeldReplacement list("list.txt");
    // Mixed line ends and a last line without one would show any translation or trimming on the
    // way to the disk.
    list.replaceWith("a\nb\r\nc");
    // Checked while the object still lives: the replacement itself uses up the temporary file, and
    // the destructor then has nothing to remove.
    EXPECT_FALSE(exists("list.txt.varnok-tmp"));
  }
  EXPECT_EQ("a\nb\r\nc", readFile("list.txt"));
  EXPECT_EQ(before, fs::status("list.txt").permissions());
  EXPECT_FALSE(exists("list.txt.varnok-tmp"));
  // The name shared by page writes is not used here; a held replacement has a temporary name of
  // its own, made from the list's path.
  EXPECT_FALSE(exists(".varnok-tmp"));
}

TEST_F(TextFiles, HeldReplacementRefusesWhatAReplacementRefuses) {
  makeDir("dir");
  // Takes the temporary name of busy.txt with a directory. No system call fails over that, so the
  // expected error carries no reason.
  makeDir("busy.txt.varnok-tmp");
  writeFile("busy.txt", "old\n");
  struct {
    const char* path;
    const char* error;
  } const cases[] = {
      {"missing/list.txt", "nem irhato missing/list.txt | No such file or directory"},
      {"dir", "nem irhato dir | Is a directory"},
      {"busy.txt", "nem irhato busy.txt"},
  };
  for (const auto& c : cases) {
    // The error repeats the path as it was given, so both sides are converted to the platform's
    // separator.
    EXPECT_EQ(native(c.error), errorAndNotesOf([&] { HeldReplacement list(native(c.path)); }));
  }
  // A refused constructor leaves the disk as it was: no missing directory is made, no temporary
  // file appears beside dir, and the directory in the way stays.
  EXPECT_FALSE(exists("missing"));
  EXPECT_FALSE(exists("dir.varnok-tmp"));
  EXPECT_EQ("old\n", readFile("busy.txt"));
  EXPECT_TRUE(platform::pathIsDirectory("busy.txt.varnok-tmp"));
}

TEST_F(TextFiles, HeldReplacementOfAReadOnlyFile) {
  namespace fs = std::filesystem;
  writeFile("list.txt", "old\n");
  fs::permissions("list.txt",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  if (platform::isWritableFile("list.txt")) GTEST_SKIP() << "this user may write read-only files";
  // The refusal comes from the constructor, before the caller has produced any content.
  EXPECT_EQ("nem irhato list.txt | Permission denied",
            errorAndNotesOf([&] { HeldReplacement list("list.txt"); }));
  EXPECT_FALSE(exists("list.txt.varnok-tmp"));
  fs::permissions("list.txt", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(TextFiles, HeldReplacementWritesThroughALink) {
  namespace fs = std::filesystem;
  writeFile("lists/list.txt", "old\n");
  std::error_code noLinks;
  fs::create_symlink(fs::path("lists") / "list.txt", "link.txt", noLinks);
  if (noLinks) GTEST_SKIP() << "no symbolic links here: " << noLinks.message();
  {
    HeldReplacement list("link.txt");
    // The link is resolved before the temporary file is named, so that file stands in lists and
    // not beside the link.
    EXPECT_FALSE(exists("link.txt.varnok-tmp"));
    list.replaceWith("new\n");
  }
  EXPECT_TRUE(fs::is_symlink("link.txt"));
  EXPECT_EQ("new\n", readFile(native("lists/list.txt")));
  EXPECT_FALSE(exists(native("lists/list.txt.varnok-tmp")));
}

TEST_F(TextFiles, RemovesOnlyARegularFile) {
  namespace fs = std::filesystem;
  writeFile("p.html", "old\n");
  makeDir("dir");
  // removalWouldFail foretells what removeRegularFile does; the cases below check the two in pairs
  // for the same path.
  EXPECT_FALSE(removalWouldFail("p.html"));
  removeRegularFile("p.html");
  EXPECT_FALSE(exists("p.html"));
  SystemFailure failure;
  EXPECT_TRUE(removalWouldFail("p.html", &failure));
  EXPECT_EQ("No such file or directory", platform::failureReason(failure));
  EXPECT_EQ("nem torolheto: p.html | No such file or directory",
            errorAndNotesOf([] { removeRegularFile("p.html"); }));
  // Cleared so that the reason stored for the missing file cannot answer for the directory, for
  // which none is expected.
  failure = {};
  EXPECT_TRUE(removalWouldFail("dir", &failure));
  EXPECT_FALSE(failure.known());
  EXPECT_EQ("nem torolheto: dir", errorAndNotesOf([] { removeRegularFile("dir"); }));
  EXPECT_TRUE(platform::pathIsDirectory("dir"));

  writeFile("target.html", "kept\n");
  std::error_code noLinks;
  fs::create_symlink("target.html", "link.html", noLinks);
  if (noLinks) GTEST_SKIP() << "no symbolic links here: " << noLinks.message();
  // A link is refused even though it names a regular file. It is judged itself and not followed,
  // so both link and target survive.
  EXPECT_TRUE(removalWouldFail("link.html"));
  EXPECT_EQ("nem torolheto: link.html", errorAndNotesOf([] { removeRegularFile("link.html"); }));
  EXPECT_TRUE(fs::is_symlink("link.html"));
  EXPECT_EQ("kept\n", readFile("target.html"));
}

TEST_F(TextFiles, RemovalInADirectoryThatMayNotChange) {
  namespace fs = std::filesystem;
  writeFile("www/p.html", "old\n");
  // On POSIX systems removing a file changes its directory, so it is the write permission of www
  // that decides, not that of the page.
  fs::permissions("www", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  const bool mayChange = platform::mayAddEntries("www");
  // A backslash as separator marks Windows, where the read-only attribute of a directory does not
  // keep files in it from being deleted.
  if (mayChange || platform::pathSeparator() == '\\') {
    // Restored before the skip, because GTEST_SKIP returns from the test at once and the line at
    // the end would not be reached.
    fs::permissions("www", fs::perms::owner_write, fs::perm_options::add);
    GTEST_SKIP() << "this user may change a read-only directory";
  }
  const std::string page = native("www/p.html");
  SystemFailure failure;
  EXPECT_TRUE(removalWouldFail(page.c_str(), &failure));
  EXPECT_EQ("Permission denied", platform::failureReason(failure));
  EXPECT_EQ("nem torolheto: " + page + " | Permission denied",
            errorAndNotesOf([&] { removeRegularFile(page.c_str()); }));
  fs::permissions("www", fs::perms::owner_write, fs::perm_options::add);
  EXPECT_EQ("old\n", readFile(page));
}

// Under -utf8 an input's text is decided as a whole, once: the notice names
// a converted file, and a dropped mark leaves the first line trimmed as
// reading the decided bytes would trim it.
TEST(DecideInput, DecidesTheWholeTextAndTellsOfAConversion) {
  struct {
    const char* text;  // as readTextFile gives it
    const char* utf8;
    const char* notice;
  } cases[] = {
      {"a\n\xc5\x91r \xe2\x82\xac\n", "a\n\xc5\x91r \xe2\x82\xac\n", ""},
      {"\xf5r\n\xe1\n", "\xc5\x91r\n\xc3\xa1\n", " has latin2 encoding"},
      {"\x84id\x94zet\x93 \x80\n", "\xe2\x80\x9eid\xe2\x80\x9dzet\xe2\x80\x9c \xe2\x82\xac\n",
       " has windows-1250 encoding"},
      // the short Czech letters of ISO 8859-2 form one UTF-8 character
      {"\xe8\xb9\xbe\n", "\xe8\xb9\xbe\n", ""},
      {"\xef\xbb\xbf\t\r x\n\ty\n", " x\n\ty\n", ""},
      {"\xef\xbb\xbf\t\xe1\n", "\xc3\xa1\n", " has latin2 encoding"},
      {"\xef\xbb\xbf\n", "", ""},
      {"\xef\xbb\xbf\n\n", "\n\n", ""},
      {"", "", ""},
      {"\xf0\x9f\x93\x9a\n", "\xf0\x9f\x93\x9a\n", ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    // The last two arguments stand for -quiet and -utf8, as the three generators of this loop
    // show: this one converts and tells, quiet converts in silence, and plain passes the text
    // through.
    const Generator utf8(out, err, nullptr, nullptr, false, true);
    EXPECT_EQ(c.utf8, utf8.decideInput("f.txt", c.text)) << testing::PrintToString(c.text);
    // An empty notice in the table means no output at all. Otherwise the fixed beginning is added,
    // giving for instance "varnok: notice: file f.txt has latin2 encoding" and a line end.
    const std::string notice =
        *c.notice ? std::string("varnok: notice: file f.txt") + c.notice + "\r\n" : std::string();
    EXPECT_EQ(notice, out.str()) << testing::PrintToString(c.text);
    EXPECT_EQ("", err.str());

    std::ostringstream quietOut;
    const Generator quiet(quietOut, err, nullptr, nullptr, true, true);
    EXPECT_EQ(c.utf8, quiet.decideInput("f.txt", c.text));
    EXPECT_EQ("", quietOut.str()) << "-quiet leaves the notice out";

    std::ostringstream plainOut;
    const Generator plain(plainOut, err, nullptr, nullptr, false, false);
    EXPECT_EQ(c.text, plain.decideInput("f.txt", c.text)) << "without -utf8 nothing changes";
    EXPECT_EQ("", plainOut.str());
  }
}

// Deciding the normalised text gives what normalising the decided bytes
// gives: trimming and line feeds are ASCII. But a mark after CR or tabs that
// begin the file is one after trimming, and not before; and a mark with one
// line feed is as empty as a mark alone, which reading back cannot tell
// apart.
TEST(DecideInput, DecidingCommutesWithReadingBack) {
  // The pieces mix the byte order mark, what trimming removes, whole UTF-8 characters and single
  // bytes that are not valid UTF-8 alone. Joined at random, they also form broken and accidental
  // sequences.
  const std::string pieces[] = {"\xef\xbb\xbf", "\t",       "\r",   "\n",   " ",           "a",
                                "\xe1",         "\xc3\xa1", "\x80", "\xc3", "\xe2\x82\xac"};
  std::ostringstream out, err;
  const Generator utf8(out, err, nullptr, nullptr, true, true);
  // A fixed seed makes every run try the same texts, so a failure can be repeated. Unsigned
  // arithmetic wraps by definition, which the generator relies on.
  unsigned state = 12345;
  for (int round = 0; round < 4000; ++round) {
    std::string bytes;
    // Between 0 and 8 pieces; the first round has 12345 % 9 = 6.
    const int length = static_cast<int>(state % 9);
    for (int k = 0; k < length; ++k) {
      state = state * 1103515245u + 12345u;
      bytes += pieces[(state >> 16) % (sizeof pieces / sizeof pieces[0])];
    }
    // Advances the state also after a round of length 0, whose loop does not. Without this the
    // state would stay as it is and all later rounds would be empty too.
    state = state * 1103515245u + 12345u;
    std::string file = bytes;
    // Normalising first strips CR and tabs in front of a mark, so the mark comes to stand first
    // and is dropped. For a tab, a mark and "a" that gives "a\n". Erasing the tab here lets
    // decideText see the mark first as well. The npos test comes first because substr would throw
    // on a text of nothing but tabs and CR.
    const std::size_t text = file.find_first_not_of("\t\r");
    if (text != std::string::npos && startsWithByteOrderMark(file.substr(text))) {
      file.erase(0, text);
    }
    std::string expected = normalisedText(decideText(file).utf8);
    // A mark alone and a mark with one line feed both normalise to the mark and "\n", for which
    // decideInput gives the empty text, so the expected "\n" is emptied to match.
    if (startsWithByteOrderMark(file) && expected == "\n") expected.clear();
    EXPECT_EQ(expected, utf8.decideInput("f", normalisedText(bytes)))
        << testing::PrintToString(bytes);
  }
}

// A file judged ahead counts only where it holds the page byte for byte, and
// only while it is the file judged.
TEST_F(TextFiles, AnOldPageJudgedAheadIsTakenOnlyForTheFileItWas) {
  writeFile("same.html", "a\nb\n");
  writeFile("trimmed.html", "a  \r\nb");
  EXPECT_TRUE(judgeOldPage("same.html", "a\nb\n").holdsPage);
  EXPECT_FALSE(judgeOldPage("same.html", "a\n").holdsPage);
  // This file would read back as the page, but its bytes differ; judging ahead demands the exact
  // bytes.
  EXPECT_FALSE(judgeOldPage("trimmed.html", "a\nb\n").holdsPage);
  // Even for an empty page a missing file is not judged, as there is no identity to remember.
  EXPECT_FALSE(judgeOldPage("missing.html", "").judged);

  // The file judged is replaced by another before the page is written.
  const OldPage judged = judgeOldPage("same.html", "a\nb\n");
  ASSERT_TRUE(judged.holdsPage);
  writeFile("other.html", "changed\n");
  // Renaming a second file into place gives the path a new identity, where rewriting the first one
  // might have kept it.
  std::filesystem::rename("other.html", "same.html");
  WritingOutput output(out, false);
  output.useKeptTexts(std::make_shared<KeptTexts>());
  // The old judgement says that the page is already there. Had it been believed, the call would
  // have returned false and left "changed\n" on disk.
  EXPECT_TRUE(output.replaceIfChanged("same.html", "a\nb\n", &judged));
  EXPECT_EQ("a\nb\n", readText("same.html"));
  // Judged again, it is the page, and stays.
  const OldPage again = judgeOldPage("same.html", "a\nb\n");
  EXPECT_FALSE(output.replaceIfChanged("same.html", "a\nb\n", &again));
  EXPECT_EQ(" + same.html OK\r\n + same.html maradt\r\n", out.str());
}
