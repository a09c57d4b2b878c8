// The identity of a file and the reading of a whole file (platform.h:
// fileIdentity, readTextInput).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/platform.h"
#include "test_helpers.h"

namespace {

namespace fs = std::filesystem;

using FileIdentityTest = TempDirTest;

// Uses EXPECT because the ASSERT macros only work in functions that return void. A failed lookup
// therefore marks the test as failed, and the caller goes on with the identity as it was left.
platform::FileIdentity identityOf(const char* path) {
  platform::FileIdentity identity;
  EXPECT_TRUE(platform::fileIdentity(path, identity)) << path;
  return identity;
}

TEST_F(FileIdentityTest, TellsOneFileFromAnotherHoweverItsPathIsSpelled) {
  writeFile("a.txt", "x");
  writeFile("b.txt", "x");
  makeDir("dir");
  writeFile("dir/c.txt", "x");
  // The files all hold the same single byte, so an identity made from size or content would not
  // tell them apart in the checks below.
  const platform::FileIdentity a = identityOf("a.txt");
  EXPECT_EQ(a, identityOf("./a.txt"));
  EXPECT_EQ(a, identityOf(fs::absolute("a.txt").string().c_str()));
  EXPECT_EQ(identityOf("dir/c.txt"), identityOf("dir/../dir/c.txt"));
  EXPECT_FALSE(a == identityOf("b.txt"));
  EXPECT_FALSE(a == identityOf("dir/c.txt"));
  // With an error code the call does not throw, so where hard links cannot be made only this check
  // is left out and the rest of the test still runs.
  std::error_code linked;
  fs::create_hard_link("a.txt", "link.txt", linked);
  if (!linked) {
    EXPECT_EQ(a, identityOf("link.txt"));
  }
  // A file renamed over another is a new file at that path.
  writeFile("new.txt", "y");
  // Taken before the rename, while new.txt still leads to the file; afterwards only b.txt does.
  const platform::FileIdentity renamed = identityOf("new.txt");
  fs::rename("new.txt", "b.txt");
  EXPECT_EQ(renamed, identityOf("b.txt"));
  platform::FileIdentity none;
  EXPECT_FALSE(platform::fileIdentity("missing.txt", none));
  EXPECT_FALSE(platform::fileIdentity("dir", none)) << "a directory is no file";
}

TEST_F(FileIdentityTest, TellsWhetherAnythingStandsWhereItFindsNoFile) {
  writeFile("a.txt", "x");
  makeDir("dir");
  // The two answers differ only for the directory: it has no file identity, yet something stands
  // there. In a.txt/x a regular file is used as a directory, so nothing can stand at that path.
  struct {
    const char* path;
    bool identified;
    bool exists;
  } cases[] = {{"a.txt", true, true},
               {"dir", false, true},
               {"missing.txt", false, false},
               {"a.txt/x", false, false}};
  for (const auto& c : cases) {
    platform::FileIdentity identity;
    // Starts as the opposite of the expected answer, so a call that never sets it fails the check.
    bool exists = !c.exists;
    EXPECT_EQ(c.identified, platform::fileIdentity(c.path, identity, exists)) << c.path;
    EXPECT_EQ(c.exists, exists) << c.path;
    EXPECT_EQ(platform::pathFileExists(c.path), exists) << c.path;
    if (c.identified) {
      EXPECT_EQ(identityOf(c.path), identity) << c.path;
    }
  }
}

TEST_F(FileIdentityTest, ALookupTellsWhereNothingAtAllStandsAtTheName) {
  writeFile("a.txt", "x");
  makeDir("dir");
  struct {
    const char* path;
    platform::LookupOutcome outcome;
  } cases[] = {{"a.txt", platform::LookupFile},
               {"./a.txt", platform::LookupFile},
               {"dir", platform::LookupOther},
               {"missing.txt", platform::LookupNothing},
               {"dir/missing.txt", platform::LookupNothing},
               {"missing/x.txt", platform::LookupNothing},
               {"a.txt/x", platform::LookupNothing}};
  for (const auto& c : cases) {
    // fileIdentity's answers serve as the reference: lookUpFile must agree with them on existence
    // and identity, and adds only the split of a failed lookup into LookupOther and LookupNothing.
    platform::FileIdentity identity, told;
    bool exists = false, existsAsTold = false;
    const bool identified = platform::fileIdentity(c.path, told, existsAsTold);
    EXPECT_EQ(c.outcome, platform::lookUpFile(c.path, identity, exists)) << c.path;
    EXPECT_EQ(existsAsTold, exists) << c.path;
    EXPECT_EQ(identified, c.outcome == platform::LookupFile) << c.path;
    if (identified) {
      EXPECT_EQ(told, identity) << c.path;
    }
  }
  // The links come after the table because GTEST_SKIP leaves the test at once; the cases above
  // have then already been checked.
  std::error_code noLinks;
  fs::create_symlink("a.txt", "link.txt", noLinks);
  if (noLinks) GTEST_SKIP() << "no symbolic links here: " << noLinks.message();
  // This overload throws on failure, which is acceptable here since a link was just made in the
  // same directory. The target of a symbolic link need not exist.
  fs::create_symlink("nowhere.txt", "dangling.txt");
  platform::FileIdentity identity;
  bool exists = false;
  EXPECT_EQ(platform::LookupFile, platform::lookUpFile("link.txt", identity, exists));
  EXPECT_EQ(identityOf("a.txt"), identity) << "the file the link names";
  // A link that names nothing is something at the name: making the file it
  // names, anywhere, would put a file there.
  EXPECT_EQ(platform::LookupOther, platform::lookUpFile("dangling.txt", identity, exists));
  EXPECT_EQ(platform::pathFileExists("dangling.txt"), exists);
}

TEST_F(FileIdentityTest, ABufferReadIntoAgainHoldsTheLastFileAlone) {
  // The large file, 200005 bytes, is read first and the one of 6 bytes second, so a size left over
  // from the first reading would show old bytes after the short text.
  const std::string large = std::string(200000, 'a') + "\nvege";
  writeFile("large.txt", large);
  writeFile("small.txt", "kicsi\n");
  platform::ReadBuffer buffer;
  platform::FileIdentity identity;
  bool identified = false;
  ASSERT_EQ(platform::ReadWhole,
            platform::readTextInput("large.txt", buffer, identity, identified));
  EXPECT_EQ(large, std::string(buffer.data(), buffer.size()));
  // Taken after the large reading, when the buffer has already grown. The small file needs no more
  // room, so the address must stay the same.
  const char* memory = buffer.data();
  ASSERT_EQ(platform::ReadWhole,
            platform::readTextInput("small.txt", buffer, identity, identified));
  EXPECT_EQ("kicsi\n", std::string(buffer.data(), buffer.size()));
  EXPECT_EQ(memory, buffer.data()) << "its memory kept";
  EXPECT_EQ(identityOf("small.txt"), identity);
  // Bytes added in pieces stay as the buffer grows.
  platform::ReadBuffer pieces;
  std::string expected;
  for (int i = 0; i < 300; ++i) {
    const std::string piece = std::to_string(i) + ",";
    // The place to write is asked for anew for each piece, since growth may move the memory, and
    // the bytes count only once added is told of them. The 300 pieces make 1090 bytes (10 of 2, 90
    // of 3, 200 of 4).
    std::memcpy(pieces.room(piece.size()), piece.data(), piece.size());
    pieces.added(piece.size());
    expected += piece;
  }
  EXPECT_EQ(expected, std::string(pieces.data(), pieces.size()));
  pieces.release();
  EXPECT_EQ(0u, pieces.size());
  EXPECT_EQ(0u, pieces.capacity());
}

TEST_F(FileIdentityTest, ReadsAWholeFileAndTellsTheIdentityOfWhatItOpened) {
  const std::string bytes = std::string(100000, 'a') + "\nvege";
  writeFile("f.txt", bytes);
  std::string read;
  platform::FileIdentity identity;
  bool identified = false;
  EXPECT_EQ(platform::ReadWhole, platform::readTextInput("f.txt", read, identity, identified));
  EXPECT_EQ(bytes, read);
  EXPECT_TRUE(identified);
  EXPECT_EQ(identityOf("f.txt"), identity);
  // Read into the string that still holds the 100005 bytes of the first file, so an empty file
  // must clear it and not merely add nothing.
  writeFile("empty.txt", "");
  EXPECT_EQ(platform::ReadWhole, platform::readTextInput("empty.txt", read, identity, identified));
  EXPECT_EQ("", read);
  EXPECT_EQ(identityOf("empty.txt"), identity);
}

TEST_F(FileIdentityTest, ReadingTellsWhetherTheFileHeldNoByte) {
  writeFile("empty.txt", "");
  writeFile("line.txt", "\n");
  std::string read;
  platform::FileIdentity identity;
  bool identified = false;
  // The empty file comes first and turns the flag true, so the second reading has to set it back
  // to false itself. A lone line feed is a byte, which keeps such a file apart from an empty one.
  bool heldNoByte = false;
  ASSERT_EQ(platform::ReadWhole,
            platform::readTextInput("empty.txt", read, identity, identified, nullptr, &heldNoByte));
  EXPECT_TRUE(heldNoByte);
  ASSERT_EQ(platform::ReadWhole,
            platform::readTextInput("line.txt", read, identity, identified, nullptr, &heldNoByte));
  EXPECT_FALSE(heldNoByte);
}

TEST_F(FileIdentityTest, ReadingTellsWhyAFileWasNotOpened) {
  makeDir("dir");
  // The text and the flag start with values that a failed opening must clear, so a caller cannot
  // take an earlier file's text or identity for this one's.
  std::string read = "elozo";
  platform::FileIdentity identity;
  bool identified = true;
  SystemFailure failure;
  EXPECT_EQ(platform::ReadNotOpened,
            platform::readTextInput("missing.txt", read, identity, identified, &failure));
  EXPECT_EQ("No such file or directory", platform::failureReason(failure));
  EXPECT_EQ("", read);
  EXPECT_FALSE(identified);
  // A directory counts as not opened, rather than as a reading that stopped. The failure object
  // still holds the missing file's reason and must be given the new one.
  EXPECT_EQ(platform::ReadNotOpened,
            platform::readTextInput("dir", read, identity, identified, &failure));
  EXPECT_EQ("Is a directory", platform::failureReason(failure));
}

TEST_F(FileIdentityTest, AFileThatTellsNoSizeIsReadToItsEnd) {
  // The files of /proc read as size 0 and hold text.
  const char* status = "/proc/self/status";
  if (!exists(status)) GTEST_SKIP() << "no file that tells no size";
  std::string read;
  platform::FileIdentity identity;
  bool identified = false;
  // A reading that trusted the reported size of 0 would end with no text, so finding a field name
  // shows that it went on to the end of the file.
  EXPECT_EQ(platform::ReadWhole, platform::readTextInput(status, read, identity, identified));
  EXPECT_NE(std::string::npos, read.find("Name:"));
  // A file whose reading fails at its start.
  const char* unreadable = "/proc/self/mem";
  SystemFailure failure;
  // The file opens, but its offsets are memory addresses and nothing is mapped at 0, so the first
  // read fails. The outcome is therefore ReadStopped and not ReadNotOpened, and the reason is only
  // required not to be empty.
  EXPECT_EQ(platform::ReadStopped,
            platform::readTextInput(unreadable, read, identity, identified, &failure));
  EXPECT_NE("", platform::failureReason(failure));
}

}  // namespace
