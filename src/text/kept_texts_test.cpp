#include "text/kept_texts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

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

}  // namespace
