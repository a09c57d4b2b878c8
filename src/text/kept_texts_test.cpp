#include "text/kept_texts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "test_helpers.h"

namespace {

using SharedText = std::shared_ptr<const std::string>;

SharedText shared(const std::string& text) {
  return std::make_shared<const std::string>(text);
}

// A text whose preparation left it as reading gave it.
InputText asRead(const std::string& text) {
  InputText input;
  input.read = shared(text);
  input.text = input.read;
  return input;
}

InputText prepared(const std::string& read, const std::string& text) {
  InputText input;
  input.read = shared(read);
  input.text = shared(text);
  return input;
}

// The text kept for `identity` as `kind` under `utf8`, or "<none>".
std::string found(KeptTexts& kept, const platform::FileIdentity& identity, InputKind kind,
                  bool utf8 = false) {
  InputText input;
  if (!kept.find(identity, kind, utf8, input)) return "<none>";
  return *input.text;
}

const platform::FileIdentity kFile{1, 10};

TEST(KeptTexts, AreKeptByTheFilesIdentityAndHowTheyWerePrepared) {
  KeptTexts kept;
  kept.keep(kFile, InputTemplate, false, asRead("sablon\n"));
  kept.keep(kFile, InputTextFile, false, prepared("\xc5\x91\n", "&#337;\n"));
  kept.keep(kFile, InputTemplate, true, prepared("\xf5\n", "\xc5\x91\n"));
  EXPECT_EQ("sablon\n", found(kept, kFile, InputTemplate));
  EXPECT_EQ("&#337;\n", found(kept, kFile, InputTextFile));
  EXPECT_EQ("\xc5\x91\n", found(kept, kFile, InputTemplate, true));
  EXPECT_EQ("<none>", found(kept, kFile, InputTextFile, true));
  EXPECT_EQ("<none>", found(kept, kFile, InputStylesheet));
  // Another file is another identity, whichever half of it differs.
  EXPECT_EQ("<none>", found(kept, {1, 11}, InputTemplate));
  EXPECT_EQ("<none>", found(kept, {2, 10}, InputTemplate));
  EXPECT_EQ(1u, kept.files());
}

TEST(KeptTexts, WhatAFileReadsBackAsComesFromAnyOfItsKinds) {
  KeptTexts kept;
  EXPECT_EQ(nullptr, kept.readBack(kFile));
  // A configuration's lines are no text as reading gives it.
  InputText lines;
  lines.text = shared("a\n");
  kept.keep(kFile, InputConfiguration, false, lines);
  EXPECT_EQ(nullptr, kept.readBack(kFile));
  kept.keep(kFile, InputTextFile, false, prepared("olvasva\n", "atirva\n"));
  ASSERT_NE(nullptr, kept.readBack(kFile));
  EXPECT_EQ("olvasva\n", *kept.readBack(kFile));
}

TEST(KeptTexts, ForgettingAFileDropsEveryTextOfIt) {
  KeptTexts kept;
  const platform::FileIdentity other{1, 20};
  const InputText read = asRead("abc");
  kept.keep(kFile, InputTemplate, false, read);
  InputText decided = read;
  decided.text = shared("de");
  kept.keep(kFile, InputPatch, true, decided);
  kept.keep(other, InputStylesheet, false, asRead("xy"));
  EXPECT_EQ(7u, kept.bytes());
  kept.forget(kFile);
  EXPECT_EQ("<none>", found(kept, kFile, InputTemplate));
  EXPECT_EQ("<none>", found(kept, kFile, InputPatch, true));
  EXPECT_EQ(nullptr, kept.readBack(kFile));
  EXPECT_EQ("xy", found(kept, other, InputStylesheet));
  EXPECT_EQ(2u, kept.bytes());
  EXPECT_EQ(1u, kept.files());
  kept.forget(kFile);  // nothing left of it: nothing happens
  EXPECT_EQ(2u, kept.bytes());
}

TEST(KeptTexts, ATextSharedByKindsCountsOnce) {
  KeptTexts kept;
  const InputText read = asRead("0123456789");
  kept.keep(kFile, InputTemplate, false, read);
  EXPECT_EQ(10u, kept.bytes());
  kept.keep(kFile, InputStylesheet, false, read);
  EXPECT_EQ(10u, kept.bytes());
  InputText converted = read;
  converted.text = shared("01234");
  kept.keep(kFile, InputTextFile, false, converted);
  EXPECT_EQ(15u, kept.bytes());
  // Kept again, a kind's text replaces what it was.
  kept.keep(kFile, InputTextFile, false, read);
  EXPECT_EQ(10u, kept.bytes());
}

TEST(KeptTexts, PastTheLimitTheFileUsedLeastRecentlyIsDropped) {
  KeptTexts kept(100);
  const platform::FileIdentity a{1, 1}, b{1, 2}, c{1, 3}, d{1, 4};
  kept.keep(a, InputTemplate, false, asRead(std::string(40, 'a')));
  kept.keep(b, InputTemplate, false, asRead(std::string(40, 'b')));
  // Finding a's text uses it: b is now the one used least recently.
  EXPECT_EQ(std::string(40, 'a'), found(kept, a, InputTemplate));
  kept.keep(c, InputTemplate, false, asRead(std::string(20, 'c')));
  EXPECT_EQ(100u, kept.bytes()) << "at the limit nothing is dropped";
  kept.keep(d, InputTemplate, false, asRead(std::string(1, 'd')));
  EXPECT_EQ("<none>", found(kept, b, InputTemplate));
  EXPECT_EQ(61u, kept.bytes());
  EXPECT_EQ(3u, kept.files());
  // Reading a file back uses it too, and so does keeping another kind of it.
  ASSERT_NE(nullptr, kept.readBack(a));
  kept.keep(c, InputPatch, false, asRead(std::string(20, 'c')));
  kept.keep(b, InputTemplate, false, asRead(std::string(60, 'b')));
  EXPECT_EQ("<none>", found(kept, d, InputTemplate));
  EXPECT_EQ("<none>", found(kept, a, InputTemplate));
  EXPECT_NE("<none>", found(kept, c, InputPatch));
  EXPECT_NE("<none>", found(kept, b, InputTemplate));
  EXPECT_EQ(100u, kept.bytes());
}

TEST(KeptTexts, ATextPastTheLimitAloneIsNotKeptButStaysWithItsReader) {
  KeptTexts kept(10);
  kept.keep({1, 1}, InputTemplate, false, asRead("kicsi"));
  const InputText large = asRead(std::string(11, 'x'));
  kept.keep(kFile, InputTemplate, false, large);
  EXPECT_EQ("<none>", found(kept, kFile, InputTemplate));
  EXPECT_EQ("<none>", found(kept, {1, 1}, InputTemplate)) << "dropped before it";
  EXPECT_EQ(0u, kept.bytes());
  EXPECT_EQ(0u, kept.files());
  EXPECT_EQ(std::string(11, 'x'), *large.text);
}

TEST(KeptTexts, TheDefaultLimitIs64MiB) {
  EXPECT_EQ(std::size_t(64) << 20, kKeptTextsLimit);
  KeptTexts kept;
  const std::string mebibyte(std::size_t(1) << 20, 'm');
  for (std::uint64_t file = 0; file < 64; ++file) {
    kept.keep({7, file}, InputTemplate, false, asRead(mebibyte));
  }
  EXPECT_EQ(kKeptTextsLimit, kept.bytes());
  EXPECT_EQ(64u, kept.files());
  kept.keep({7, 64}, InputTemplate, false, asRead("+"));
  EXPECT_EQ(64u, kept.files());
  EXPECT_EQ("<none>", found(kept, {7, 0}, InputTemplate));
  EXPECT_EQ(mebibyte, found(kept, {7, 1}, InputTemplate));
  EXPECT_EQ("+", found(kept, {7, 64}, InputTemplate));
}

// The lookups of paths, on a disk that changes behind them: what a remembered
// lookup tells stays as it was found until it is dropped.
class PathLookupsTest : public TempDirTest {
 protected:
  // What identify (or recall) tells of `path`: "file", "file other" where the
  // identity is not that of `file`, "nothing" or "something".
  std::string told(const char* path, const char* file = nullptr, bool remember = true) {
    platform::FileIdentity identity;
    bool exists = false;
    const bool identified = remember ? lookups.identify(path, identity, exists)
                                     : lookups.recall(path, identity, exists);
    if (!identified) return exists ? "something" : "nothing";
    if (file == nullptr) return "file";
    platform::FileIdentity expected;
    EXPECT_TRUE(platform::fileIdentity(file, expected)) << file;
    return identity == expected ? "file" : "file other";
  }

  // Puts a new file at `path` by renaming one over it: a new identity there.
  static void replace(const std::string& path) {
    writeFile("new.tmp", "uj\n");
    std::filesystem::rename("new.tmp", path);
  }

  KeptTexts kept;
  PathLookups& lookups = kept.lookups();
};

TEST_F(PathLookupsTest, APathIsLookedAtOnceAndAnsweredAsItWasFound) {
  writeFile("a.txt", "a\n");
  writeFile("b.txt", "b\n");
  EXPECT_EQ("file", told("a.txt"));
  EXPECT_EQ("nothing", told("m.txt"));
  EXPECT_EQ(2u, lookups.size());
  std::filesystem::remove("a.txt");
  writeFile("m.txt", "m\n");
  EXPECT_EQ("file", told("a.txt")) << "remembered";
  EXPECT_EQ("nothing", told("m.txt")) << "remembered";
  EXPECT_EQ("nothing", told("./a.txt")) << "another spelling is looked at";
  // A recall tells what is remembered, and remembers nothing itself.
  EXPECT_EQ("file", told("a.txt", nullptr, false));
  EXPECT_EQ("file", told("b.txt", nullptr, false));
  std::filesystem::remove("b.txt");
  EXPECT_EQ("nothing", told("b.txt", nullptr, false));
  // Where no directory stands for the last name to be missing from, or the
  // last name is none, the answer is not remembered.
  EXPECT_EQ("nothing", told("gone/x.txt"));
  EXPECT_EQ("nothing", told("gone/"));
  makeDir("gone");
  writeFile("gone/x.txt", "x\n");
  EXPECT_EQ("file", told("gone/x.txt"));
  EXPECT_EQ("something", told("gone/"));
  makeDir("dir");
  EXPECT_EQ("something", told("dir"));
  std::filesystem::remove("dir");
  EXPECT_EQ("nothing", told("dir")) << "a directory is looked at every time";
}

TEST_F(PathLookupsTest, ALinkThatNamesNothingIsLookedAtEveryTime) {
  std::error_code noLinks;
  std::filesystem::create_symlink("target.txt", "link.txt", noLinks);
  if (noLinks) GTEST_SKIP() << "no symbolic links here: " << noLinks.message();
  EXPECT_NE("file", told("link.txt"));
  writeFile("target.txt", "t\n");
  EXPECT_EQ("file", told("link.txt", "target.txt"));
}

TEST_F(PathLookupsTest, AFileMadeDropsWhatFoundNothingInItsDirectoryBySpelling) {
  makeDir("www");
  EXPECT_EQ("nothing", told("m.txt"));
  EXPECT_EQ("nothing", told("n.txt"));
  EXPECT_EQ("nothing", told("www/m.txt"));
  writeFile("a.txt", "a\n");
  EXPECT_EQ("file", told("a.txt"));
  writeFile("m.txt", "m\n");
  writeFile("www/m.txt", "m\n");
  writeFile("n.txt", "n\n");
  writeFile("new.txt", "uj\n");
  // Made by another spelling: every name found missing in its directory may
  // be one of the new file's.
  lookups.fileMade("./new.txt");
  EXPECT_EQ("file", told("m.txt", "m.txt"));
  EXPECT_EQ("file", told("n.txt", "n.txt"));
  EXPECT_EQ("nothing", told("www/m.txt")) << "another directory";
  std::filesystem::remove("a.txt");
  EXPECT_EQ("file", told("a.txt")) << "what found a file stays";
  writeFile("www/new.txt", "uj\n");
  lookups.fileMade("www/../www/new.txt");
  EXPECT_EQ("file", told("www/m.txt", "www/m.txt"));
}

TEST_F(PathLookupsTest, ForgettingAFileDropsEveryLookupThatFoundIt) {
  writeFile("a.txt", "a\n");
  writeFile("c.txt", "c\n");
  platform::FileIdentity old;
  ASSERT_TRUE(platform::fileIdentity("a.txt", old));
  EXPECT_EQ("file", told("a.txt"));
  EXPECT_EQ("file", told("./a.txt"));
  EXPECT_EQ("file", told("c.txt"));
  kept.keep(old, InputTemplate, false, asRead("a\n"));
  replace("a.txt");
  EXPECT_EQ("file other", told("a.txt", "a.txt")) << "remembered";
  // The kept texts forget the file, and the lookups that found it with them.
  kept.forget(old);
  EXPECT_EQ("<none>", found(kept, old, InputTemplate));
  EXPECT_EQ("file", told("a.txt", "a.txt"));
  EXPECT_EQ("file", told("./a.txt", "a.txt"));
  std::filesystem::remove("c.txt");
  EXPECT_EQ("file", told("c.txt")) << "another file's lookup stays";
  // Forgetting a path drops that spelling alone; forgetting all, every one.
  replace("a.txt");
  lookups.forgetPath("./a.txt");
  EXPECT_EQ("file", told("./a.txt", "a.txt"));
  EXPECT_EQ("file other", told("a.txt", "a.txt"));
  lookups.forgetAll();
  EXPECT_EQ(0u, lookups.size());
  EXPECT_EQ("file", told("a.txt", "a.txt"));
  EXPECT_EQ("nothing", told("c.txt"));
}

TEST_F(PathLookupsTest, TextsDroppedPastTheLimitKeepTheirLookups) {
  KeptTexts small(4);
  writeFile("a.txt", "a\n");
  platform::FileIdentity identity;
  bool exists = false;
  ASSERT_TRUE(small.lookups().identify("a.txt", identity, exists));
  small.keep(identity, InputTemplate, false, asRead("12345"));
  EXPECT_EQ(0u, small.files());
  std::filesystem::remove("a.txt");
  EXPECT_TRUE(small.lookups().identify("a.txt", identity, exists)) << "the file is where it was";
}

}  // namespace
