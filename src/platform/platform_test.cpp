/*
 * Checks the platform layer through Google Test: path routines on a fixed-size buffer, file and
 * directory calls, the wording of failure reasons, and the decision whether a console window is
 * held open. Many tests walk a table of cases, with paths written with "/" and turned by native()
 * just before use. The file tests share a small tree that the fixture builds, and they name it by
 * relative paths, so the helpers and the platform calls must resolve such names against the same
 * directory. Tests that need symbolic links try to make one first and leave the rest out where the
 * system refuses. Expected results that differ by system are chosen at run time through
 * onWindows().
 */
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "test_helpers.h"

namespace {

// Paths in the cases are written with "/" between components; the tests put
// in the separator of the platform that is built.
std::string native(std::string path) {
  // The path comes in by value, so the table's own text stays as written. Every "/" is replaced,
  // so a case cannot ask for a literal "/" on Windows; elsewhere the text is unchanged.
  for (char& c : path) {
    if (c == '/') c = platform::pathSeparator();
  }
  return path;
}

// Decided at run time from the separator and not by the preprocessor, so the expectations for both
// systems are compiled everywhere.
bool onWindows() {
  return platform::pathSeparator() == '\\';
}

// string::copy writes no terminator, so the text ends where it should only because a new
// PathBuffer starts out zeroed. A path of kSize bytes or more would be cut without notice; the
// starting paths of the cases must fit.
PathBuffer bufferOf(const std::string& path) {
  PathBuffer buffer;
  path.copy(buffer.text, PathBuffer::kSize - 1);
  return buffer;
}

// The values index kRoutineNames, so a new routine needs its name added at the same position
// there, and a branch in apply().
enum Routine {
  Append,
  RemoveFileSpec,
  FindFileName,
  FindExtension,
  RemoveExtension,
  RenameExtension
};

// In the order of Routine. The names serve the trace of a failed case only.
const char* const kRoutineNames[] = {"pathAppend",          "pathRemoveFileSpec",
                                     "pathFindFileName",    "pathFindExtension",
                                     "pathRemoveExtension", "pathRenameExtension"};

// One call of a path routine with its outcome. Routines that take no argument leave that field
// empty, and apply() does not pass it on.
struct PathCase {
  Routine routine;
  std::string path;      // the buffer, or the path that is searched
  std::string argument;  // the component or the extension
  std::string expected;  // the result; for a result too long, the path as formed
  // Rows that leave this out expect success. Where it is true, the routine must refuse and
  // `expected` holds the whole path that the error message quotes.
  bool tooLong = false;
};

// Builds the table for both tests of the path routines. TryPathAppend... takes the Append rows and
// skips the rest, so a new Append row must hold for pathAppend and tryPathAppend alike.
std::vector<PathCase> pathCases() {
  // Results of 259 bytes fit a PathBuffer with its terminator; 260 do not.
  const std::string a129(129, 'a'), a255(255, 'a'), a256(256, 'a');
  // Lengths for joining at the limit: 129 + 1 + 129 = 259 fits, 129 + 1 + 130 = 260 does not. When
  // the first part already ends in a separator no second one is added, so the sums stay the same.
  const std::string b129(129, 'b'), b130(130, 'b');
  // The two long RenameExtension rows sit on the same limit: 255 + 4 = 259 fits, 256 + 4 = 260
  // does not. The refused one starts from 256 + 2 = 258 bytes, which the buffer holds, so it is
  // the longer extension that breaks the limit.
  return {
      {Append, "www", "eng", "www/eng"},
      {Append, "www/eng", "index.html", "www/eng/index.html"},
      {Append, "www/", "app.css", "www/app.css"},
      {Append, "", "index.html", "index.html"},
      {Append, a129, b129, a129 + "/" + b129},
      {Append, a129, b130, a129 + "/" + b130, true},
      {Append, a129 + "/", b129, a129 + "/" + b129},
      {Append, a129 + "/", b130, a129 + "/" + b130, true},
      {Append, "", std::string(259, 'c'), std::string(259, 'c')},
      {Append, "", std::string(260, 'c'), std::string(260, 'c'), true},

      {RemoveFileSpec, "www/eng/index.html", "", "www/eng"},
      {RemoveFileSpec, "sablon.d/fulek.htp", "", "sablon.d"},
      {RemoveFileSpec, "fulek.htp", "", ""},
      {RemoveFileSpec, "www/eng/", "", "www/eng"},

      {FindFileName, "www/eng/index.html", "", "index.html"},
      {FindFileName, "styles.d/orbisk.csp", "", "orbisk.csp"},
      {FindFileName, "orbisk.csp", "", "orbisk.csp"},

      {FindExtension, "fulek.htp", "", ".htp"},
      {FindExtension, "lap.tar.gz", "", ".gz"},
      {FindExtension, "styles.d/app.csp", "", ".csp"},
      {FindExtension, "styles.d/vak", "", ""},
      {FindExtension, "vak", "", ""},

      {RemoveExtension, "www.d/index.html", "", "www.d/index"},
      {RemoveExtension, "lap.tar.gz", "", "lap.tar"},
      {RemoveExtension, "www.d/vak", "", "www.d/vak"},

      {RenameExtension, "styles/orbisk.csp", ".css", "styles/orbisk.css"},
      {RenameExtension, "lap.tar.gz", ".css", "lap.tar.css"},
      {RenameExtension, "www.d/vak", ".css", "www.d/vak.css"},
      {RenameExtension, a255 + ".c", ".css", a255 + ".css"},
      {RenameExtension, a256 + ".c", ".css", a256 + ".css", true},
  };
}

// Applies the case's routine to `buffer` and returns the result: the buffer
// for the routines that change it, the text found for the others.
std::string apply(const PathCase& c, PathBuffer& buffer) {
  const std::string argument = native(c.argument);
  // Set only by the two find routines. The others return from inside the switch, so the range
  // check below never sees their null.
  const char* found = nullptr;
  switch (c.routine) {
    case Append:
      platform::pathAppend(buffer, argument.c_str());
      return buffer.str();
    case RemoveFileSpec:
      platform::pathRemoveFileSpec(buffer);
      return buffer.str();
    case FindFileName:
      found = platform::pathFindFileName(buffer.text);
      break;
    case FindExtension:
      found = platform::pathFindExtension(buffer.text);
      break;
    case RemoveExtension:
      platform::pathRemoveExtension(buffer);
      return buffer.str();
    case RenameExtension:
      platform::pathRenameExtension(buffer, argument.c_str());
      return buffer.str();
  }
  // What is found is a part of the path itself, not a copy.
  const char* end = buffer.text + buffer.str().size();
  // `end` itself is allowed: for "vak" FindExtension points at the terminator, which reads as an
  // empty string. EXPECT is used because ASSERT needs a function that returns void.
  EXPECT_TRUE(found >= buffer.text && found <= end) << "points outside the path";
  return found;
}

TEST(PlatformPathTest, RoutinesOnATableOfPaths) {
  for (const PathCase& c : pathCases()) {
    const std::string path = native(c.path);
    SCOPED_TRACE(std::string(kRoutineNames[c.routine]) + "(\"" + path + "\", \"" +
                 native(c.argument) + "\")");
    // Each row gets a new buffer, so no result carries over into the next.
    PathBuffer buffer = bufferOf(path);
    if (c.tooLong) {
      // The message must quote the path as it would have been formed, 260 bytes, and not one cut
      // to the buffer. The lambda takes the buffer by reference, so the next check sees what the
      // refused call left in it.
      EXPECT_EQ("tul hosszu utvonal: " + native(c.expected), errorOf([&] { apply(c, buffer); }));
      EXPECT_EQ(path, buffer.str()) << "a refused result must leave the buffer alone";
    } else {
      EXPECT_EQ(native(c.expected), apply(c, buffer));
    }
  }
}

// Runs the rows of the throwing pathAppend again: where that one raises an error, tryPathAppend
// returns false.
TEST(PlatformPathTest, TryPathAppendJoinsAsPathAppendOrTellsItDoesNotFit) {
  for (const PathCase& c : pathCases()) {
    if (c.routine != Append) continue;
    const std::string path = native(c.path);
    SCOPED_TRACE("tryPathAppend(\"" + path + "\", \"" + native(c.argument) + "\")");
    PathBuffer buffer = bufferOf(path);
    EXPECT_EQ(!c.tooLong, platform::tryPathAppend(buffer, native(c.argument).c_str()));
    // On refusal the starting path must still be there in full, with no part of the argument
    // joined to it.
    EXPECT_EQ(c.tooLong ? path : native(c.expected), buffer.str());
  }
}

// Gives each test a directory "dir" with one file in it and a file beside it. The contents differ,
// and several tests read "content\n" back to show that a refused call left file.txt alone.
class PlatformFileTest : public TempDirTest {
 protected:
  void SetUp() override {
    // Must come first: the helpers below write into the directory that the base class prepares.
    // Likewise "dir" has to exist before its inner file is written.
    TempDirTest::SetUp();
    makeDir("dir");
    writeFile("file.txt", "content\n");
    writeFile("dir/inner.txt", "inner\n");
  }
};

TEST_F(PlatformFileTest, TestsForFilesAndDirectories) {
  // A directory exists but is no writable file, so the last two columns are never both true. A
  // missing parent gives the same answers as a missing file, not an error.
  struct {
    const char* path;
    bool exists;
    bool isDirectory;
    bool isWritableFile;
  } const cases[] = {
      {"file.txt", true, false, true},      {"dir", true, true, false},
      {"dir/inner.txt", true, false, true}, {"missing", false, false, false},
      {"dir/missing", false, false, false}, {"missing/file.txt", false, false, false},
  };
  for (const auto& c : cases) {
    const std::string path = native(c.path);
    SCOPED_TRACE(path);
    EXPECT_EQ(c.exists, platform::pathFileExists(path.c_str()));
    EXPECT_EQ(c.isDirectory, platform::pathIsDirectory(path.c_str()));
    EXPECT_EQ(c.isWritableFile, platform::isWritableFile(path.c_str()));
  }
}

TEST_F(PlatformFileTest, MakeDirectoryReturnsThePlatformsErrorCode) {
  // The codes of GetLastError on Windows, of errno elsewhere.
  const int exists = onWindows() ? 183 : EEXIST;  // ERROR_ALREADY_EXISTS
  // The Windows codes are written as numbers so that the test compiles without the Windows
  // headers.
  const int noParent = onWindows() ? 3 : ENOENT;  // ERROR_PATH_NOT_FOUND
  // "dir/new" succeeds because only its last component is missing; "missing/new" fails because
  // parents are not created on the way.
  struct {
    const char* path;
    int status;
  } const cases[] = {
      {"new", 0}, {"dir/new", 0}, {"dir", exists}, {"file.txt", exists}, {"missing/new", noParent},
  };
  for (const auto& c : cases) {
    const std::string path = native(c.path);
    SCOPED_TRACE(path);
    EXPECT_EQ(c.status, platform::makeDirectory(path.c_str()));
    // Applies to the rows that expect 0: these must leave a directory behind. For the others the
    // first half is already true.
    EXPECT_TRUE(c.status != 0 || platform::pathIsDirectory(path.c_str()));
  }
  // One row asked for a directory at this file's path; the refusal must not have cost the file its
  // content.
  EXPECT_EQ("content\n", readFile("file.txt"));
}

TEST_F(PlatformFileTest, OpenTextInputRefusesDirectoriesAndMissingFiles) {
  // On POSIX a directory can be opened for reading and fails only at the first read, so a
  // successful open alone would not tell it from a file.
  for (const char* path : {"dir", "missing", "missing/file.txt"}) {
    std::ifstream stream;
    EXPECT_FALSE(platform::openTextInput(stream, native(path).c_str())) << path;
  }
  std::ifstream stream;
  ASSERT_TRUE(platform::openTextInput(stream, native("dir/inner.txt").c_str()));
  std::string line;
  EXPECT_TRUE(static_cast<bool>(std::getline(stream, line)));
  EXPECT_EQ("inner", line);
}

TEST_F(PlatformFileTest, TextStreamsWriteThePlatformsLineEndsAndReadThemBack) {
  std::ofstream output;
  ASSERT_TRUE(platform::openTextOutput(output, "text.txt"));
  output << "a\nb\n";
  // Closing writes out what the stream still buffers; the file read on the next line would
  // otherwise be short or empty.
  output.close();
  EXPECT_EQ(onWindows() ? "a\r\nb\r\n" : "a\nb\n", readFile("text.txt"));

  std::ifstream input;
  ASSERT_TRUE(platform::openTextInput(input, "text.txt"));
  std::ostringstream read;
  // Copies the whole stream at once, so the comparison covers the line ends as well as the text
  // between them.
  read << input.rdbuf();
  EXPECT_EQ("a\nb\n", read.str());

  std::ofstream nowhere;
  EXPECT_FALSE(platform::openTextOutput(nowhere, native("missing/text.txt").c_str()));
}

// textStreamBytes predicts what the text stream writes, byte for byte.
TEST_F(PlatformFileTest, TextStreamBytesAreWhatATextStreamWrites) {
  // Chosen around the carriage return: alone, before a line feed, doubled, and in the middle of a
  // line, besides empty text and text without a final line end.
  const std::string contents[] = {"", "a\nb\n", "a", "a\r\n", "x\ry\n", "\n\n", "\r", "a\r\r\nb"};
  for (const std::string& content : contents) {
    std::ofstream output;
    // The same file is opened in each round, so opening must truncate it: "a" comes after the
    // longer "a\nb\n", and leftover bytes would spoil the comparison.
    ASSERT_TRUE(platform::openTextOutput(output, "text.txt"));
    output << content;
    output.close();
    EXPECT_EQ(readFile("text.txt"), platform::textStreamBytes(content))
        << testing::PrintToString(content);
  }
  // The loop compares two parts of the platform layer with each other; this line fixes the bytes
  // themselves. On Windows a "\r" is put before every "\n", even one that has a "\r" already, so
  // "a\r\n" becomes "a\r\r\n".
  EXPECT_EQ(onWindows() ? "a\r\r\nb\r\n" : "a\r\nb\n", platform::textStreamBytes("a\r\nb\n"));
}

// A stream that is not standard output gets the bytes as they are.
TEST(PlatformStreamTest, WriteUntranslatedWritesTheBytes) {
  std::ostringstream out;
  out << "a\r\n";
  // Written between two ordinary writes, to show that its bytes land in their place in the
  // stream's order.
  platform::writeUntranslated(out, "b\nc\r\n");
  out << "d\n";
  EXPECT_EQ("a\r\nb\nc\r\nd\n", out.str());
}

TEST_F(PlatformFileTest, ReplaceFileRenamesOverTheOldFile) {
  writeFile("new.tmp", "new\n");
  // The target exists already. The plain C rename fails in that case on Windows, so this is the
  // case that matters.
  ASSERT_TRUE(platform::replaceFile("new.tmp", "file.txt"));
  EXPECT_EQ("new\n", readFile("file.txt"));
  EXPECT_FALSE(exists("new.tmp"));

  // A failed replacement must leave the target as it was, here with the text of the replacement
  // before it.
  EXPECT_FALSE(platform::replaceFile("missing.tmp", "file.txt"));
  EXPECT_EQ("new\n", readFile("file.txt"));
}

TEST_F(PlatformFileTest, CopyPermissionsAndRemoveFile) {
  writeFile("copy.txt", "copy\n");
  EXPECT_TRUE(platform::copyPermissions("file.txt", "copy.txt"));
  EXPECT_TRUE(platform::isWritableFile("copy.txt"));
  // A missing source is reported even though the target exists.
  EXPECT_FALSE(platform::copyPermissions("missing", "copy.txt"));

  EXPECT_TRUE(platform::removeFile("copy.txt"));
  EXPECT_FALSE(exists("copy.txt"));
  // The second removal finds nothing and must say so; a missing file does not count as removed.
  EXPECT_FALSE(platform::removeFile("copy.txt"));
}

TEST_F(PlatformFileTest, EntryTypesDoNotFollowLinks) {
  // A path below a regular file counts as missing, the same as one in a missing directory.
  // EntryOther takes in whatever exists and is no regular file, directories included.
  struct {
    const char* path;
    platform::EntryType type;
  } const cases[] = {
      {"file.txt", platform::EntryRegularFile},
      {"dir/inner.txt", platform::EntryRegularFile},
      {"dir", platform::EntryOther},
      {"missing", platform::EntryMissing},
      {"missing/file.txt", platform::EntryMissing},
      {"file.txt/below", platform::EntryMissing},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.type, platform::entryTypeOf(native(c.path))) << c.path;
  }
  std::error_code noLinks;
  std::filesystem::create_symlink("file.txt", "link", noLinks);
  // Making links may need a privilege, on Windows for instance. The checks above have run by then,
  // so the test ends here without a failure.
  if (noLinks) return;
  // The link names a regular file, so following it would give EntryRegularFile.
  EXPECT_EQ(platform::EntryOther, platform::entryTypeOf("link"));
}

// Stricter than pathIsDirectory: the path must itself be a directory, and a link to one does not
// qualify.
TEST_F(PlatformFileTest, RealDirectoriesAreNoLinks) {
  makeDir("dir/sub");
  EXPECT_TRUE(platform::isRealDirectory("dir"));
  EXPECT_TRUE(platform::isRealDirectory(native("dir/sub")));
  EXPECT_FALSE(platform::isRealDirectory("file.txt"));
  EXPECT_FALSE(platform::isRealDirectory("missing"));
  EXPECT_FALSE(platform::isRealDirectory(native("file.txt/below")));
  std::error_code noLinks;
  std::filesystem::create_directory_symlink("dir", "alias", noLinks);
  if (noLinks) return;
  // The link names a directory, and is none.
  EXPECT_TRUE(platform::pathIsDirectory("alias"));
  EXPECT_FALSE(platform::isRealDirectory("alias"));
}

TEST_F(PlatformFileTest, ListDirectoryNamesEveryEntrySorted) {
  makeDir("dir/sub");
  writeFile("dir/a.txt", "a\n");
  writeFile("dir/C.txt", "C\n");
  // Starts with an entry in it, to show that the listing replaces the names and does not append to
  // them.
  std::vector<std::string> names{"left over"};
  ASSERT_TRUE(platform::listDirectory("dir", names));
  // Sorted by byte value, so "C.txt" comes before "a.txt" whatever order the file system gives.
  // Subdirectories are listed, "." and ".." are not.
  EXPECT_EQ((std::vector<std::string>{"C.txt", "a.txt", "inner.txt", "sub"}), names);
  // A separator at the end names the same directory.
  ASSERT_TRUE(platform::listDirectory(native("dir/"), names));
  EXPECT_EQ(4u, names.size());
  ASSERT_TRUE(platform::listDirectory(native("dir/sub"), names));
  EXPECT_TRUE(names.empty());
  // Filled again because the listing before left it empty; without this the check after the failed
  // call would prove nothing.
  names = {"left over"};
  EXPECT_FALSE(platform::listDirectory("missing", names));
  EXPECT_TRUE(names.empty());
  EXPECT_FALSE(platform::listDirectory("file.txt", names));
}

TEST_F(PlatformFileTest, ResolveLinkNamesTheFileBehindALink) {
  std::string target;
  // A path that is no link comes back as it was given, not made absolute.
  ASSERT_TRUE(platform::resolveLink("file.txt", target));
  EXPECT_EQ("file.txt", target);
  ASSERT_TRUE(platform::resolveLink("missing", target));
  EXPECT_EQ("missing", target) << "a new file is written at its own path";
  std::error_code noLinks;
  std::filesystem::create_symlink(native("dir/inner.txt"), "link", noLinks);
  if (noLinks) GTEST_SKIP() << "no symbolic links here: " << noLinks.message();
  // "chain" leads to "link" and that to the inner file, so resolving must go on past the first
  // link. These two calls may throw, but links are known to work by now.
  std::filesystem::create_symlink("link", "chain");
  std::filesystem::create_symlink("nowhere", "dangling");
  // A resolved link is expected as an absolute path, and the temporary directory may itself be
  // reached through links; canonical() settles both.
  const std::string inner = std::filesystem::canonical(native("dir/inner.txt")).string();
  ASSERT_TRUE(platform::resolveLink("chain", target));
  EXPECT_EQ(inner, target);
  // Unlike a missing path, which is a file still to be written, a link to nothing is refused.
  EXPECT_FALSE(platform::resolveLink("dangling", target));
}

TEST_F(PlatformFileTest, ResolveLinkTellsWhetherItsTargetStands) {
  std::error_code noLinks;
  std::filesystem::create_symlink(native("dir/inner.txt"), "link", noLinks);
  const char* paths[] = {"file.txt", "missing", "dir", "file.txt/below", "link"};
  for (const char* path : paths) {
    // Only the row that needs the link is left out; the others run everywhere.
    if (noLinks && std::string(path) == "link") continue;
    std::string target;
    bool exists = false;
    // Success is required for the missing paths too: that nothing stands there is told through
    // `exists`, not by a failure.
    ASSERT_TRUE(platform::resolveLink(native(path).c_str(), target, exists)) << path;
    // Compares `exists` first with a separate look at the resolved target, then with what the row
    // should give, so a mistake shared by both calls still shows.
    EXPECT_EQ(platform::pathFileExists(target.c_str()), exists) << path;
    EXPECT_EQ(std::string(path) != "missing" && std::string(path) != "file.txt/below", exists)
        << path;
  }
}

TEST(PlatformPathTest, PathBesideTakesTheFilesDirectory) {
  // Works on the text alone, so none of these files has to exist. In the last row the directory is
  // the root, whose separator must be kept; dropping it would name a file in the current
  // directory.
  struct {
    const char* path;
    const char* beside;
  } const cases[] = {
      {"index.html", ".varnok-tmp"},
      {"www/index.html", "www/.varnok-tmp"},
      {"www/eng/index.html", "www/eng/.varnok-tmp"},
      {"/index.html", "/.varnok-tmp"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(native(c.beside), platform::pathBeside(native(c.path), ".varnok-tmp")) << c.path;
  }
  // Longer than a PathBuffer holds: the result is not bounded by one.
  const std::string deep = std::string(300, 'd') + "/p.html";
  EXPECT_EQ(native(std::string(300, 'd') + "/.varnok-tmp"),
            platform::pathBeside(native(deep), ".varnok-tmp"));
}

TEST_F(PlatformFileTest, WriteNewFileWritesTextAndRefusesAnExistingFile) {
  ASSERT_TRUE(platform::writeNewFile("new.txt", "a\nb\n"));
  EXPECT_EQ(onWindows() ? "a\r\nb\r\n" : "a\nb\n", readFile("new.txt"));
  // Empty text must still create the file.
  ASSERT_TRUE(platform::writeNewFile("empty.txt", ""));
  EXPECT_EQ("", readFile("empty.txt"));
  // An existing file is refused and not overwritten, and the next line checks that its text
  // survived.
  EXPECT_FALSE(platform::writeNewFile("file.txt", "x\n"));
  EXPECT_EQ("content\n", readFile("file.txt"));
  EXPECT_FALSE(platform::writeNewFile("dir", "x\n"));
  EXPECT_FALSE(platform::writeNewFile(native("missing/new.txt"), "x\n"));
}

TEST_F(PlatformFileTest, WriteNewBytesTranslatesNothing) {
  // Holds a bare "\n" and a "\r\n", so a translation in either direction would change the bytes.
  ASSERT_TRUE(platform::writeNewBytes("new.txt", "a\nb\r\nc"));
  EXPECT_EQ("a\nb\r\nc", readFile("new.txt"));
  EXPECT_FALSE(platform::writeNewBytes("file.txt", "x\n"));
  EXPECT_EQ("content\n", readFile("file.txt"));
}

TEST_F(PlatformFileTest, MayRemoveAFileOfItsOwn) {
  EXPECT_TRUE(platform::mayRemoveFile("file.txt"));
  EXPECT_TRUE(platform::mayRemoveFile(native("dir/inner.txt")));
  EXPECT_TRUE(platform::pathFileExists("file.txt")) << "nothing is removed";
  namespace fs = std::filesystem;
  // Windows refuses to remove a read-only file; POSIX asks only the
  // directory.
  fs::permissions("file.txt",
                  fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  // All write permissions are gone at this point, the owner's included, which is what makes the
  // file read-only on Windows.
  SystemFailure failure;
  EXPECT_EQ(!onWindows(), platform::mayRemoveFile("file.txt", &failure));
  // The reason is filled in only by a call that fails, and on POSIX the one above succeeds.
  if (onWindows()) {
    EXPECT_EQ("Permission denied", platform::failureReason(failure));
  }
  // Gives back the write permission, as Windows would refuse to remove the file later.
  fs::permissions("file.txt", fs::perms::owner_write, fs::perm_options::add);
}

TEST_F(PlatformFileTest, DirectoriesAreKnownByTheirIdentity) {
  makeDir("dir/sub");
  platform::DirectoryIdentity dir, same, sub, here;
  ASSERT_TRUE(platform::directoryIdentity("dir", dir));
  // Another spelling of the same directory: down into "sub" and up again. Comparing the texts
  // would call the two different.
  ASSERT_TRUE(platform::directoryIdentity(native("dir/sub/.."), same));
  ASSERT_TRUE(platform::directoryIdentity(native("dir/sub"), sub));
  ASSERT_TRUE(platform::directoryIdentity(".", here));
  EXPECT_TRUE(dir == same);
  EXPECT_FALSE(dir == sub);
  EXPECT_FALSE(dir == here);
  ASSERT_TRUE(platform::directoryIdentity(std::filesystem::absolute("dir").string(), same));
  EXPECT_TRUE(dir == same);
  // Only directories have an identity here; an existing file fails just as a missing path does.
  EXPECT_FALSE(platform::directoryIdentity("file.txt", same));
  EXPECT_FALSE(platform::directoryIdentity("missing", same));
}

TEST_F(PlatformFileTest, LiesWithinTheDirectoryOrUnderIt) {
  makeDir("dir/sub/deeper");
  makeDir("other");
  // The directories are compared as they stand, not by the start of their paths: "dir/.." begins
  // with "dir" and lies outside it, "other/../dir/sub" begins elsewhere and lies within. A
  // directory lies within itself, and a missing one on either side gives false.
  struct {
    const char* directory;
    const char* outer;
    bool within;
  } const cases[] = {
      {"dir", "dir", true},
      {"dir/sub", "dir", true},
      {"dir/sub/deeper", "dir", true},
      {"dir/sub/.", "dir", true},
      {"other/../dir/sub", "dir", true},
      {".", "dir", false},
      {"other", "dir", false},
      {"dir/..", "dir", false},
      {"dir", "dir/sub", false},
      {"missing", "dir", false},
      {"dir", "missing", false},
      {"dir", ".", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.within, platform::liesWithin(native(c.directory), native(c.outer)))
        << c.directory << " in " << c.outer;
  }
  EXPECT_TRUE(platform::liesWithin(native("dir/sub"), std::filesystem::absolute("dir").string()));
  // A link is the directory it names, and on POSIX its parent that
  // directory's parent; Windows takes ".." by the letters of the path.
  if (onWindows()) return;
  std::error_code noLinks;
  std::filesystem::create_directory_symlink(native("dir/sub"), "alias", noLinks);
  if (noLinks) GTEST_SKIP() << "no symbolic links here: " << noLinks.message();
  // Nothing in the name "alias" points to "dir"; the answer comes from the directory behind the
  // link, whose parent is "dir".
  EXPECT_TRUE(platform::liesWithin("alias", "dir"));
  EXPECT_FALSE(platform::liesWithin("alias", "other"));
}

TEST_F(PlatformFileTest, FileRoutinesTakePathsLongerThanAPathBuffer) {
  // Components of 200 bytes, a path of more than 400: past MAX_PATH on Windows.
  const std::string deep = std::string(200, 'a');
  // 200 + 1 + 200 = 401 bytes, against the 259 that a PathBuffer holds. The length is split over
  // two components because file systems commonly limit a single name to 255 bytes.
  const std::string deeper = deep + platform::pathSeparator() + std::string(200, 'b');
  std::filesystem::create_directories(std::filesystem::path(deeper));
  const std::string page = deeper + platform::pathSeparator() + "p.html";
  // From here the calls run in the order of replacing a page: write a temporary file beside it,
  // rename it to the page, copy the permissions, and at last remove it. The entry types are
  // checked between the steps.
  const std::string temporary = platform::pathBeside(page, ".varnok-tmp");
  EXPECT_EQ(platform::EntryMissing, platform::entryTypeOf(temporary));
  ASSERT_TRUE(platform::writeNewFile(temporary, "new\n"));
  EXPECT_EQ(platform::EntryRegularFile, platform::entryTypeOf(temporary));
  ASSERT_TRUE(platform::replaceFile(temporary, page));
  EXPECT_EQ(platform::EntryMissing, platform::entryTypeOf(temporary));
  EXPECT_EQ(platform::EntryRegularFile, platform::entryTypeOf(page));
  EXPECT_TRUE(platform::copyPermissions("file.txt", page));
  EXPECT_TRUE(platform::removeFile(page));
  EXPECT_EQ(platform::EntryMissing, platform::entryTypeOf(page));
}

}  // namespace

namespace {

std::string reasonOf(FailureSource source, int code) {
  return platform::failureReason(SystemFailure{source, code});
}

}  // namespace

TEST(PlatformReasonTest, OneTableForTheRuntimesAndTheWin32Codes) {
  // The source selects the meaning of a code, not the system that runs the test, so the Win32 rows
  // are checked on every platform.
  struct {
    FailureSource source;
    int code;
    const char* reason;
  } const cases[] = {
      {FailureRuntime, ENOENT, "No such file or directory"},
      {FailureRuntime, EACCES, "Permission denied"},
      {FailureRuntime, EISDIR, "Is a directory"},
      {FailureRuntime, ENOTDIR, "Not a directory"},
      {FailureRuntime, ENOSPC, "No space left on device"},
      {FailureRuntime, EROFS, "Read-only file system"},
      {FailureRuntime, EEXIST, "File exists"},
      {FailureRuntime, EFBIG, ""},                      // no reason of the table: the code follows
      {FailureWin32, 2, "No such file or directory"},   // ERROR_FILE_NOT_FOUND
      {FailureWin32, 3, "No such file or directory"},   // ERROR_PATH_NOT_FOUND
      {FailureWin32, 15, "No such file or directory"},  // ERROR_INVALID_DRIVE
      {FailureWin32, 5, "Permission denied"},           // ERROR_ACCESS_DENIED
      {FailureWin32, 32, "Permission denied"},          // ERROR_SHARING_VIOLATION
      {FailureWin32, 33, "Permission denied"},          // ERROR_LOCK_VIOLATION
      {FailureWin32, 267, "Not a directory"},           // ERROR_DIRECTORY
      {FailureWin32, 112, "No space left on device"},   // ERROR_DISK_FULL
      {FailureWin32, 39, "No space left on device"},    // ERROR_HANDLE_DISK_FULL
      {FailureWin32, 19, "Read-only file system"},      // ERROR_WRITE_PROTECT
      {FailureWin32, 80, "File exists"},                // ERROR_FILE_EXISTS
      {FailureWin32, 183, "File exists"},               // ERROR_ALREADY_EXISTS
      {FailureWin32, 206, ""},                          // ERROR_FILENAME_EXCED_RANGE
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.source << " " << c.code);
    // An empty reason in a row stands for the fallback, which names the number: 206 gives "system
    // error 206".
    const std::string expected =
        *c.reason != '\0' ? c.reason : "system error " + std::to_string(c.code);
    EXPECT_EQ(expected, reasonOf(c.source, c.code));
  }
  // A code means what its source says: Win32's 17 is no runtime's EEXIST.
  EXPECT_EQ("system error 17", reasonOf(FailureWin32, 17));
  // Without a source there is no reason, whatever the code says; ENOENT in the next line must not
  // be looked up.
  EXPECT_EQ("", reasonOf(FailureNone, 0));
  EXPECT_EQ("", reasonOf(FailureNone, ENOENT));
}

TEST(PlatformReasonTest, TheRuntimesRecordOfItsLastFailure) {
  // Clears what earlier code may have recorded, so that the reason read at the end can come only
  // from the open below.
  platform::clearRuntimeFailure();
  EXPECT_FALSE(platform::runtimeFailure().known());
  // Opened directly and not through the platform layer, to show that the runtime's own record is
  // what is read.
  std::ifstream missing("varnok-no-such-file-here");
  ASSERT_FALSE(missing.is_open());
  EXPECT_EQ("No such file or directory", platform::failureReason(platform::runtimeFailure()));
}

TEST_F(PlatformFileTest, FailuresTellTheSystemsReason) {
  struct Case {
    const char* what;
    // Returns true for success, and takes the place for the reason, which may be null.
    std::function<bool(SystemFailure*)> call;
    const char* reason;
  };
  // A named string, because the lambdas keep a reference to it and run only in the loop after the
  // table is built.
  const std::string missingParent = native("missing/new");
  const Case cases[] = {
      {"open a missing file",
       [&](SystemFailure* f) {
         std::ifstream s;
         return platform::openTextInput(s, "missing", f);
       },
       "No such file or directory"},
      {"open a directory",
       [&](SystemFailure* f) {
         std::ifstream s;
         return platform::openTextInput(s, "dir", f);
       },
       "Is a directory"},
      {"write a file in a missing directory",
       [&](SystemFailure* f) {
         std::ofstream s;
         return platform::openTextOutput(s, missingParent.c_str(), f);
       },
       "No such file or directory"},
      {"make an existing directory",
       [&](SystemFailure* f) { return platform::makeDirectory("dir", f) == 0; }, "File exists"},
      {"make a directory over a file",
       [&](SystemFailure* f) { return platform::makeDirectory("file.txt", f) == 0; },
       "File exists"},
      {"make a directory in a missing one",
       [&](SystemFailure* f) { return platform::makeDirectory(missingParent.c_str(), f) == 0; },
       "No such file or directory"},
      {"a new file where one exists",
       [&](SystemFailure* f) { return platform::writeNewFile("file.txt", "x", f); }, "File exists"},
      {"a new file in a missing directory",
       [&](SystemFailure* f) { return platform::writeNewFile(missingParent, "x", f); },
       "No such file or directory"},
      {"rename a missing file",
       [&](SystemFailure* f) { return platform::replaceFile("missing", "file.txt", f); },
       "No such file or directory"},
      {"remove a missing file",
       [&](SystemFailure* f) { return platform::removeFile("missing", f); },
       "No such file or directory"},
      {"remove a file of a missing directory",
       [&](SystemFailure* f) { return platform::mayRemoveFile(missingParent, f); },
       "No such file or directory"},
      {"permissions of a missing file",
       [&](SystemFailure* f) { return platform::copyPermissions("missing", "file.txt", f); },
       "No such file or directory"},
      {"write to a directory", [&](SystemFailure* f) { return platform::isWritableFile("dir", f); },
       "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // New for each row, so a reason left by the row before cannot pass for this one's.
    SystemFailure failure;
    EXPECT_FALSE(c.call(&failure));
    EXPECT_EQ(c.reason, platform::failureReason(failure));
    // Without a place for the reason the call fails all the same.
    EXPECT_FALSE(c.call(nullptr));
  }
  // A call that succeeds leaves the failure as it was.
  SystemFailure failure{FailureRuntime, EACCES};
  std::ifstream stream;
  EXPECT_TRUE(platform::openTextInput(stream, "file.txt", &failure));
  EXPECT_TRUE(platform::makeDirectory("new", &failure) == 0);
  EXPECT_EQ("Permission denied", platform::failureReason(failure));
  // Several failing calls above were aimed at this file: a directory, a new file and a rename.
  // None may have touched it.
  EXPECT_EQ("content\n", readFile("file.txt"));
}

TEST(PlatformConsoleTest, OnlyAConsoleOfItsOwnWithAVisibleWindowWaits) {
  // Waiting takes all of it together: one process on the console, input and output both on it, and
  // a visible window. The rows after the first each break at least one of these.
  struct {
    int processes;
    bool input, output, visible;
    bool waits;
  } const cases[] = {
      {1, true, true, true, true},      // double-clicked: the window is the program's alone
      {2, true, true, true, false},     // started from cmd or PowerShell, which share it
      {3, true, true, true, false},     // from a script that a console runs
      {0, false, false, false, false},  // no console at all
      {1, false, true, true, false},    // standard input from a file or NUL
      {1, true, false, true, false},    // standard output redirected
      {1, false, false, true, false},   // both redirected
      {1, true, true, false, false},    // the task scheduler: a console without a visible window
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.processes << c.input << c.output << c.visible);
    // Filled in by hand, so the decision is tested on any system and without a real console.
    platform::ConsoleFacts facts;
    facts.consoleProcesses = c.processes;
    facts.inputIsConsole = c.input;
    facts.outputIsConsole = c.output;
    facts.windowVisible = c.visible;
    EXPECT_EQ(c.waits, platform::startedByDoubleClick(facts));
  }
}

TEST(PlatformConsoleTest, ATestRunWithItsOutputCapturedNeverWaits) {
  // Test runners capture standard output, as a script does.
  EXPECT_FALSE(platform::startedByDoubleClick(platform::consoleFacts()));
  std::ostringstream err;
  // Must return at once, since a wait would hold up the whole test run. The empty stream shows
  // that no message was written either.
  platform::holdOwnConsoleWindow(err);
  EXPECT_EQ("", err.str());
}
