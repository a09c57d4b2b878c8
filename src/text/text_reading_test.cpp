// Reading text in one copy (text/text_files.h: appendNormalised, readsBackAs,
// ReadScratch), and the comparison of an output with what is on disk that
// writeIfChanged makes from the file's bytes.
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

TEST(ReadsBackAs, TellsWhetherTheBytesReadBackAsTheContent) {
  forEveryShortText(6, [](const std::string& bytes) {
    const std::string readBack = normalisedText(bytes);
    bool agrees = true;
    // The bytes themselves, where they read back as they are and where not;
    // their text as read; and a text they do not read back as.
    for (const std::string& content : {bytes, readBack, readBack + "a\n", std::string()}) {
      std::string text = "elozo";
      const bool same = readsBackAs(bytes.data(), bytes.size(), content, text);
      EXPECT_EQ(readBack == content, same)
          << testing::PrintToString(bytes) << " as " << testing::PrintToString(content);
      if (!same) {
        EXPECT_EQ(readBack, text) << testing::PrintToString(bytes);
      }
      agrees = agrees && same == (readBack == content) && (same || text == readBack);
    }
    return agrees;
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

class WriteIfChanged : public TempDirTest, public testing::WithParamInterface<bool> {};

// What writeIfChanged returns, prints and leaves for each file on disk, and
// what replaceIfChanged tells, with and without the kept texts of a run
// (nothing kept of the file itself).
TEST_P(WriteIfChanged, ComparesTheBytesOnDiskWithTheContent) {
  WritingOutput output(out, false);
  if (GetParam()) output.useKeptTexts(std::make_shared<KeptTexts>());
  const Generator writer(out, err, &output);
  struct {
    const char* bytes;  // on disk; none: no file
    const char* content;
    const char* old;  // what reading it back gave
    const char* word;
  } cases[] = {
      {nullptr, "a\n", "", "OK"},
      {nullptr, "", "", "maradt"},
      {"", "", "", "maradt"},
      {"a\nb\n", "a\nb\n", "a\nb\n", "maradt"},
      {"a  \r\nb", "a\nb\n", "a\nb\n", "maradt"},
      {"x\n", "y\n", "x\n", "OK"},
      {"a \n", "a \n", "a\n", "OK"},  // the content never reads back
      {"a", "a", "a\n", "OK"},
      {"\ta\n", "a\n", "a\n", "maradt"},
  };
  // What stands at the path: the bytes of a file, or none.
  auto onDisk = [&] { return exists("p.html") ? readFile("p.html") : std::string("<none>"); };
  for (const auto& c : cases) {
    const std::string line = std::string(" + p.html ") + c.word + "\r\n";
    const bool changes = std::string(c.word) == "OK";
    const std::string before = c.bytes != nullptr ? c.bytes : "<none>";
    for (const bool wanted : {true, false}) {
      if (c.bytes != nullptr) writeFile("p.html", c.bytes);
      out.str("");
      if (wanted) {
        EXPECT_EQ(c.old, writer.writeIfChanged("p.html", c.content))
            << testing::PrintToString(c.bytes);
      } else {
        // Where what the file held is not wanted: the same judgement.
        EXPECT_EQ(changes, output.replaceIfChanged("p.html", c.content))
            << testing::PrintToString(c.bytes);
      }
      EXPECT_EQ(line, out.str()) << testing::PrintToString(c.bytes) << " as "
                                 << testing::PrintToString(c.content);
      EXPECT_EQ(changes ? platform::textStreamBytes(c.content) : before, onDisk())
          << testing::PrintToString(c.bytes);
      platform::removeFile("p.html");
    }
  }
  makeDir("dir");
  EXPECT_EQ("nyitasi hiba: dir | Is a directory",
            errorAndNotesOf([&] { writer.writeIfChanged("dir", "x\n"); }));
}

INSTANTIATE_TEST_SUITE_P(KeptOrNot, WriteIfChanged, testing::Bool());

}  // namespace
