/*
 * Runs InputPrefetch on real files: a test asks for readings, waits for them to end and then takes
 * the texts under the identity the files have now. The wait matters, because take leaves a reading
 * that has not begun to its caller, so without it the results would depend on timing.
 */
#include "text/input_prefetch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/platform.h"
#include "test_helpers.h"
#include "text/text_files.h"

namespace {

// Each test gets a fixture of its own, so no entry or forgotten identity passes from one test to
// the next.
class InputPrefetchTest : public TempDirTest {
 protected:
  static platform::FileIdentity identityOf(const char* path) {
    platform::FileIdentity identity;
    // EXPECT and not ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(platform::fileIdentity(path, identity));
    return identity;
  }

  // What `ahead` gives for `path` as the file that stands there now, or
  // "<none>".
  static std::string taken(InputPrefetch& ahead, const char* path) {
    platform::FileIdentity identity;
    // A missing file still goes through take, with a default identity, so that its failed entry is
    // what gets tested.
    if (!platform::fileIdentity(path, identity)) identity = {};
    std::shared_ptr<const std::string> text;
    InputPrefetch::Made made;
    bool heldNoByte = false;
    if (!ahead.take(path, identity, text, made, heldNoByte)) return "<none>";
    return heldNoByte ? "<no byte>" : *text;
  }

  // Two threads and a limit of 1,048,576 bytes, far above what these tests hold.
  InputPrefetch ahead{2, 1 << 20};
};

TEST_F(InputPrefetchTest, GivesTheTextThatReadingTheDiskGivesOnceForTheFileItRead) {
  writeFile("a.htp", "  <p>a</p>  \r\n\tb\t\r\nc");
  writeFile("empty.htp", "");
  writeFile("other.htp", "x\n");
  for (const char* path : {"a.htp", "empty.htp", "other.htp", "missing.htp"}) {
    ahead.readAhead(path, 0);
  }
  ahead.waitForReadings();
  EXPECT_EQ(readTextFromDisk("a.htp", true), taken(ahead, "a.htp"));
  EXPECT_EQ("<no byte>", taken(ahead, "empty.htp"));
  // A text is taken once; a file that could not be read gives none.
  EXPECT_EQ("<none>", taken(ahead, "a.htp"));
  EXPECT_EQ("<none>", taken(ahead, "missing.htp"));
  // Another file at the path since is not the one read.
  std::shared_ptr<const std::string> text;
  InputPrefetch::Made made;
  bool heldNoByte = false;
  // take removes the entry even when the identity does not match.
  EXPECT_FALSE(ahead.take("other.htp", identityOf("a.htp"), text, made, heldNoByte));
}

TEST_F(InputPrefetchTest, AFileTheRunWroteOrRemovedIsReadAgain) {
  writeFile("before.htp", "old\n");
  writeFile("after.htp", "old\n");
  // Forgotten before its reading ended, or after: either way not taken.
  ahead.forget(identityOf("before.htp"));
  ahead.readAhead("before.htp", 0);
  ahead.readAhead("after.htp", 0);
  ahead.waitForReadings();
  ahead.forget(identityOf("after.htp"));
  EXPECT_EQ("<none>", taken(ahead, "before.htp"));
  EXPECT_EQ("<none>", taken(ahead, "after.htp"));
}

TEST_F(InputPrefetchTest, TheTextsOfVariantsPassedAreDropped) {
  writeFile("r.htp", "<r>\n");
  writeFile("s.htp", "<s>\n");
  ahead.readAhead("r.htp", 0);
  ahead.readAhead("s.htp", 1);
  ahead.waitForReadings();
  // Drops variant 0 and keeps variant 1. An entry still being read would be passed over, hence the
  // wait before.
  ahead.dropBefore(1);
  EXPECT_EQ("<none>", taken(ahead, "r.htp"));
  EXPECT_EQ("<s>\n", taken(ahead, "s.htp"));
}

TEST_F(InputPrefetchTest, WhatIsMadeOfATextComesWithTheTextItWasMadeOf) {
  writeFile("a.htp", "a\r\n");
  ahead.readAhead("a.htp", 0, [](const std::string& text) {
    InputPrefetch::Made made;
    // Keeps the address of the text, to show below that take hands over that very string and no
    // copy; what a maker makes may point into it.
    made.more = std::make_shared<const std::string*>(&text);
    return made;
  });
  ahead.waitForReadings();
  std::shared_ptr<const std::string> text;
  InputPrefetch::Made made;
  // Starts as true, so that take has to clear it.
  bool heldNoByte = true;
  ASSERT_TRUE(ahead.take("a.htp", identityOf("a.htp"), text, made, heldNoByte));
  EXPECT_EQ("a\n", *text);
  EXPECT_FALSE(heldNoByte);
  ASSERT_NE(nullptr, made.more);
  EXPECT_EQ(text.get(), *static_cast<const std::string**>(made.more.get()));
}

TEST_F(InputPrefetchTest, HoldsNoMoreThanItsLimitOfUntakenTexts) {
  // The limit is checked before a reading, not against its size: with 0 bytes held the 11 of a.htp
  // are read, then 11 > 4 refuses b.htp until a.htp is taken.
  InputPrefetch small(1, 4);
  writeFile("a.htp", "0123456789\n");
  writeFile("b.htp", "b\n");
  small.readAhead("a.htp", 0);
  small.waitForReadings();
  // Past the limit nothing more is read ahead, until a text is taken.
  small.readAhead("b.htp", 0);
  small.waitForReadings();
  EXPECT_EQ("<none>", taken(small, "b.htp"));
  EXPECT_EQ("0123456789\n", taken(small, "a.htp"));
  small.readAhead("b.htp", 0);
  small.waitForReadings();
  EXPECT_EQ("b\n", taken(small, "b.htp"));
}

TEST_F(InputPrefetchTest, WithoutThreadsNothingIsReadAhead) {
  InputPrefetch none(0, 1 << 20);
  writeFile("a.htp", "a\n");
  none.readAhead("a.htp", 0);
  // Returns at once, because readAhead queues nothing when there are no threads; a queued path
  // would never be worked off.
  none.waitForReadings();
  EXPECT_EQ("<none>", taken(none, "a.htp"));
}

}  // namespace
