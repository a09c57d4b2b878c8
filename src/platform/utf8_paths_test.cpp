#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_helpers.h"
#include "text/string_utils.h"
#include "text/text_files.h"

namespace {

// "í", and names and paths that hold it, in UTF-8.
const std::string kI = "\xc3\xad";
const std::string kDirectory = "d" + kI + "r";
const std::string kPage = "lap" + kI + ".html";

std::string joined(const std::string& a, const std::string& b) {
  return a + platform::pathSeparator() + b;
}

// The file system's own name for the UTF-8 `path`, whatever the encoding of
// the program's paths: what a user sees in a file manager.
std::filesystem::path nameOnDisk(const std::string& path) {
  return std::filesystem::u8path(path);
}

using Utf8Paths = TempDirTest;

}  // namespace

TEST(Utf8PathsSetting, AScopeSetsItAndPutsBackWhatWasSet) {
  EXPECT_FALSE(platform::utf8Paths());
  {
    const platform::Utf8PathsScope outer(true);
    EXPECT_TRUE(platform::utf8Paths());
    {
      const platform::Utf8PathsScope inner(false);
      EXPECT_FALSE(platform::utf8Paths());
    }
    EXPECT_TRUE(platform::utf8Paths());
  }
  EXPECT_FALSE(platform::utf8Paths());
}

TEST(Utf8PathsSetting, CommandLinePathsBecomeUtf8) {
  EXPECT_EQ("www/a.cfg;b", platform::commandLinePathAsUtf8("www/a.cfg;b"));
  // On POSIX the bytes stay; on Windows the ANSI code page's byte of "í" (ED
  // in the Western and Central European code pages alike) becomes UTF-8.
  const std::string given = platform::pathSeparator() == '\\' ? "\xed" : kI;
  EXPECT_EQ(kI + ".cfg", platform::commandLinePathAsUtf8(given + ".cfg"));
}

// The path routines take UTF-8 paths apart at their separators only: no
// byte of a character is one.
TEST(Utf8PathsSetting, PathRoutinesKeepEveryCharacterWhole) {
  const platform::Utf8PathsScope utf8(true);
  PathBuffer path;
  copyIntoPathBuffer(path, kDirectory.c_str());
  platform::pathAppend(path, kPage.c_str());
  EXPECT_EQ(joined(kDirectory, kPage), path.str());
  EXPECT_EQ(kPage, platform::pathFindFileName(path.c_str()));
  EXPECT_STREQ(".html", platform::pathFindExtension(path.c_str()));
  platform::pathRenameExtension(path, (".c" + kI + "s").c_str());
  EXPECT_EQ(joined(kDirectory, "lap" + kI + ".c" + kI + "s"), path.str());
  platform::pathRemoveExtension(path);
  EXPECT_EQ(joined(kDirectory, "lap" + kI), path.str());
  platform::pathRemoveFileSpec(path);
  EXPECT_EQ(kDirectory, path.str());
  // Too long a result is refused as for any path, and the buffer stays.
  const std::string long250(250, 'a');
  copyIntoPathBuffer(path, (kI + long250).c_str());
  EXPECT_EQ("tul hosszu utvonal: " + joined(kI + long250, kPage),
            errorOf([&] { platform::pathAppend(path, kPage.c_str()); }));
  EXPECT_EQ(kI + long250, path.str());
}

// Under UTF-8 paths a name with "í" names the file a user sees as "í", on
// Windows too, where each routine takes it through its wide form.
TEST_F(Utf8Paths, FilesAndDirectoriesOfUtf8Names) {
  const platform::Utf8PathsScope utf8(true);
  ASSERT_EQ(0, platform::makeDirectory(kDirectory.c_str()));
  EXPECT_TRUE(std::filesystem::is_directory(nameOnDisk(kDirectory)));
  EXPECT_TRUE(platform::pathIsDirectory(kDirectory.c_str()));

  const std::string page = joined(kDirectory, kPage);
  std::ofstream output;
  ASSERT_TRUE(platform::openTextOutput(output, page.c_str()));
  output << "a\n";
  output.close();
  EXPECT_TRUE(std::filesystem::is_regular_file(nameOnDisk(page)));
  EXPECT_TRUE(platform::pathFileExists(page.c_str()));
  EXPECT_TRUE(platform::isWritableFile(page.c_str()));
  EXPECT_EQ(platform::EntryRegularFile, platform::entryTypeOf(page));
  {
    // Closed again before the file is replaced, which Windows refuses to an
    // open file.
    std::ifstream input;
    ASSERT_TRUE(platform::openTextInput(input, page.c_str()));
    EXPECT_EQ("a\n", bytesOf(input));
  }
  EXPECT_EQ("a\n", readTextFromDisk(page.c_str(), true));
  EXPECT_EQ(platform::textStreamBytes("a\n"), readBytesFromDisk(page.c_str(), true));

  replaceFileContent(page.c_str(), "b\n");
  EXPECT_EQ("b\n", readTextFromDisk(page.c_str(), true));
  std::vector<std::string> names;
  ASSERT_TRUE(platform::listDirectory(kDirectory, names));
  EXPECT_EQ(std::vector<std::string>{kPage}, names) << "no temporary file is left";
  std::string target;
  ASSERT_TRUE(platform::resolveLink(page.c_str(), target));
  EXPECT_EQ(page, target);
  EXPECT_TRUE(platform::removeFile(page));
  EXPECT_FALSE(std::filesystem::exists(nameOnDisk(page)));
}

// Without UTF-8 paths nothing changes: on POSIX the bytes name the same
// file; on Windows they are read in the ANSI code page, where they are other
// characters, and the wide routines name that file alike.
TEST_F(Utf8Paths, WithoutTheSettingAPathIsReadAsBefore) {
  writeFile("plain.txt", "p\n");
  {
    const platform::Utf8PathsScope utf8(true);
    EXPECT_EQ("p\n", readTextFromDisk("plain.txt", true)) << "an ASCII name is as before";
    std::ofstream output;
    ASSERT_TRUE(platform::openTextOutput(output, kPage.c_str()));
  }
  EXPECT_TRUE(std::filesystem::exists(nameOnDisk(kPage)));
  const bool sameFile = platform::pathFileExists(kPage.c_str());
  EXPECT_EQ(platform::pathSeparator() == '/', sameFile);
  EXPECT_EQ(sameFile, platform::entryTypeOf(kPage) == platform::EntryRegularFile);
}
