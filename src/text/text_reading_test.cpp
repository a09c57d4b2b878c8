// Reading text in one copy (text/text_files.h: appendNormalised, ReadScratch).
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <sstream>
#include <string>

#include "generator.h"
#include "platform/platform.h"
#include "test_helpers.h"
#include "text/kept_texts.h"
#include "text/text_files.h"
#include "text/writing_output.h"

namespace {

// Every text of up to `longest` bytes made of the bytes that reading treats
// apart (a letter, a blank, a tab, CR and LF), in turn.
template <typename Check>
void forEveryShortText(int longest, Check check) {
  const char kinds[] = {'a', ' ', '\t', '\r', '\n'};
  for (int length = 0; length <= longest; ++length) {
    int count = 1;
    for (int i = 0; i < length; ++i) count *= 5;
    for (int n = 0; n < count; ++n) {
      std::string text;
      for (int i = 0, rest = n; i < length; ++i, rest /= 5) text += kinds[rest % 5];
      if (!check(text)) return;
    }
  }
}

// The text up to and with its last line feed: what reading that stopped in
// its last line had read whole.
std::string wholeLines(const std::string& bytes) {
  const std::size_t feed = bytes.rfind('\n');
  return feed == std::string::npos ? std::string() : bytes.substr(0, feed + 1);
}

TEST(AppendNormalised, GivesWhatNormalisedTextGivesForEveryShortText) {
  forEveryShortText(7, [](const std::string& bytes) {
    const std::string expected = normalisedText(bytes);
    std::string text = "before\n";
    appendNormalised(bytes.data(), bytes.size(), true, text);
    std::string lines;
    appendNormalised(bytes.data(), bytes.size(), false, lines);
    EXPECT_EQ("before\n" + expected, text) << testing::PrintToString(bytes);
    EXPECT_EQ(normalisedText(wholeLines(bytes)), lines) << testing::PrintToString(bytes);
    return text == "before\n" + expected && lines == normalisedText(wholeLines(bytes));
  });
}

TEST(ReadScratch, LendsOneBufferAtATimeAndKeepsItsMemory) {
  const char* kept = nullptr;
  {
    ReadScratch first;
    std::memcpy(first.buffer().room(1000), "x", 1);
    first.buffer().added(1);
    kept = first.buffer().data();
    // A reading while the buffer is lent has a buffer of its own.
    ReadScratch second;
    EXPECT_NE(&first.buffer(), &second.buffer());
    EXPECT_EQ(0u, second.buffer().size());
  }
  ReadScratch again;
  EXPECT_EQ(0u, again.buffer().size()) << "lent empty";
  EXPECT_EQ(kept, again.buffer().data()) << "its memory kept for the next reading";
}

}  // namespace
