// OptionValues::decide against matchesAny: where the first bytes of an
// option element decide, every text that begins with them must give the
// same answer.
#include "template/option_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

const char kStart[] = "<option value=\"";

TEST(OptionValuesDecide, CommonElementsAreDecidedAtTheirValue) {
  struct Case {
    std::vector<std::string> values;
    std::string text;
    bool decided;
    bool matches;
  };
  const std::vector<Case> cases = {
      // A value of a length that no listed value has: told apart at its quote.
      {{"isbn"}, "<option value=\"ev\"", true, false},
      // The same length: the element must be closed before it is known.
      {{"isbn"}, "<option value=\"issn\"", false, false},
      {{"isbn"}, "<option value=\"issn\">", true, false},
      {{"isbn"}, "<option value=\"ISBN\">", true, true},
      {{"isbn"}, "<option value=\"isbn\" >", true, false},
      // No quote as far as the longest element reaches: none is found.
      {{"isbn"}, "<option value=\"isbnisbn", true, false},
      {{"isbn"}, "<option value=\"isb", false, false},
      // A value with a double quote is compared as it stands.
      {{"a\"b"}, "<option value=\"a\"b\">", true, true},
      {{"a\"b"}, "<option value=\"a\"", false, false},
      {{"a\"b"}, "<option value=\"x", true, false},
      {{""}, "<option value=\"\">", true, true},
      {{}, "<option value=\"", true, false},
  };
  for (const Case& c : cases) {
    const OptionValues values(c.values);
    bool matches = !c.matches;
    EXPECT_EQ(c.decided, values.decide(c.text, matches)) << c.text;
    if (c.decided) {
      EXPECT_EQ(c.matches, matches) << c.text;
    }
  }
}

TEST(OptionValuesDecide, EveryTextThatBeginsWithDecidedBytesGivesTheirAnswer) {
  const std::vector<std::vector<std::string>> lists = {
      {"v1"}, {"v1", "v2"}, {"V2", "v3"}, {"v1", "v12", "w"}, {"a\"b", "v1"}, {""}, {"v1\">x"}};
  // Every text of up to four of these bytes after the option start, and
  // every continuation of up to two.
  const std::vector<std::string> bytes = {"v", "V", "1", "2", "\"", ">", "a", "b", " "};
  std::vector<std::string> tails = {""};
  for (std::size_t length = 0; length < 2; ++length) {
    const std::size_t count = tails.size();
    for (std::size_t i = 0; i < count; ++i) {
      for (const std::string& b : bytes) tails.push_back(tails[i] + b);
    }
  }
  int decided = 0;
  for (const std::vector<std::string>& list : lists) {
    const OptionValues values(list);
    std::vector<std::string> texts = {kStart};
    for (std::size_t length = 0; length < 4; ++length) {
      const std::size_t count = texts.size();
      for (std::size_t i = 0; i < count; ++i) {
        if (texts[i].size() != sizeof kStart - 1 + length) continue;
        for (const std::string& b : bytes) texts.push_back(texts[i] + b);
      }
    }
    for (const std::string& text : texts) {
      bool matches;
      if (!values.decide(text, matches)) continue;
      ++decided;
      for (const std::string& tail : tails) {
        ASSERT_EQ(matches, values.matchesAny(text + tail)) << text << " + " << tail;
      }
    }
  }
  // Most short texts are decided: the test compares something.
  EXPECT_GT(decided, 5000);
}

}  // namespace
