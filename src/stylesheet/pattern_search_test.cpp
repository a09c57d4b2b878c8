#include "stylesheet/pattern_search.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

const std::size_t none = std::string::npos;

// The first occurrence of each pattern, sought at every position.
std::vector<std::size_t> firstByEveryPosition(const std::vector<std::string>& patterns,
                                              const std::string& text, const TextSpans& spans,
                                              const PatternSearch::Accept& accept) {
  std::vector<std::size_t> found;
  for (const std::string& pattern : patterns) {
    std::size_t first = none;
    for (const auto& span : spans) {
      for (std::size_t at = span.first; !pattern.empty() && at + pattern.size() <= span.second;
           ++at) {
        if (text.compare(at, pattern.size(), pattern) == 0 &&
            (!accept || accept(at, pattern.size()))) {
          first = at;
          break;
        }
      }
      if (first != none) break;
    }
    found.push_back(first);
  }
  return found;
}

}  // namespace

TEST(PatternSearch, FirstOccurrences) {
  struct {
    std::vector<std::string> patterns;
    const char* text;
    std::vector<std::size_t> found;
  } const cases[] = {
      {{"b", "ab", "aab", "aaab"}, "aaab", {3, 2, 1, 0}},  // each a suffix of the next
      {{"a", "aa", "aaa"}, "aaaa", {0, 0, 0}},             // overlapping
      {{"abc", "bc", "c", "abc"}, "xabcx", {1, 2, 3, 1}},  // a pattern twice
      {{"he", "she", "his", "hers"}, "ushers", {2, 1, none, 2}},
      {{"", "x"}, "x", {none, 0}},  // the empty pattern is never found
      {{"abd", "bc"}, "abc", {none, 1}},
      {{"\xE9t", "t\x84", "\x7F"}, "a\xE9t\x84\x7F", {1, 2, 4}},  // bytes above 7F
      {{}, "abc", {}},
  };
  for (const auto& c : cases) {
    const std::string text = c.text;
    EXPECT_EQ(c.found, PatternSearch(c.patterns).firstIn(text, {{0, text.size()}})) << c.text;
  }
}

TEST(PatternSearch, OnlyInsideTheSpans) {
  const std::string text = "abcabcabc";
  const PatternSearch search({"abc", "ca", "c"});
  // A match never reaches across the end or the start of a span.
  EXPECT_EQ((std::vector<std::size_t>{3, none, 2}), search.firstIn(text, {{1, 3}, {3, 6}}));
  EXPECT_EQ((std::vector<std::size_t>{none, none, none}), search.firstIn(text, {}));
  EXPECT_EQ((std::vector<std::size_t>{none, 2, 2}), search.firstIn(text, {{2, 5}}));
  // Spans that reach past the text end with it.
  EXPECT_EQ((std::vector<std::size_t>{6, none, 8}), search.firstIn(text, {{6, 99}}));
}

TEST(PatternSearch, TheFirstOccurrenceThatIsAccepted) {
  const std::string text = "aaaaaa";
  const PatternSearch search({"a", "aa", "aaa"});
  // Only odd positions, or only occurrences ending at the text's end.
  EXPECT_EQ((std::vector<std::size_t>{1, 1, 1}),
            search.firstIn(text, {{0, 6}}, [](std::size_t at, std::size_t) { return at % 2; }));
  EXPECT_EQ((std::vector<std::size_t>{5, 4, 3}),
            search.firstIn(text, {{0, 6}}, [&](std::size_t at, std::size_t length) {
              return at + length == text.size();
            }));
  EXPECT_EQ((std::vector<std::size_t>{none, none, none}),
            search.firstIn(text, {{0, 6}}, [](std::size_t, std::size_t) { return false; }));
  // A pattern refused twice where a longer one that was found ends too: it
  // is still looked at there the third time.
  const std::string suffixes = "xa xa xa";
  EXPECT_EQ((std::vector<std::size_t>{0, 7}),
            PatternSearch({"xa", "a"})
                .firstIn(suffixes, {{0, suffixes.size()}}, [](std::size_t at, std::size_t length) {
                  return length == 2 || at == 7;
                }));
}

TEST(PatternSearch, AgreesWithASearchAtEveryPosition) {
  std::mt19937 random(4011);
  auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
  const std::string alphabet = "aab \xE9";
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (std::size_t n = pick(30); n > 0; --n) text += alphabet[pick(alphabet.size())];
    std::vector<std::string> patterns;
    for (std::size_t n = pick(8); n > 0; --n) {
      if (!text.empty() && pick(3) != 0) {
        const std::size_t at = pick(text.size());
        patterns.push_back(text.substr(at, 1 + pick(5)));  // mostly there
      } else {
        std::string pattern;
        for (std::size_t k = pick(5); k > 0; --k) pattern += alphabet[pick(alphabet.size())];
        patterns.push_back(pattern);
      }
    }
    TextSpans spans;
    for (std::size_t at = pick(3); at < text.size() + 2; at += 1 + pick(4)) {
      const std::size_t end = at + pick(12);
      spans.emplace_back(at, end);
      at = end;
    }
    if (pick(4) == 0) spans = {{0, text.size()}};
    const unsigned salt = static_cast<unsigned>(random());
    PatternSearch::Accept accept;
    if (pick(2) == 0) {
      accept = [salt](std::size_t at, std::size_t length) {
        return (at * 7 + length * 3 + salt) % 5 < 2;
      };
    }
    // Texts end within the text: the reference stops there too.
    TextSpans clipped;
    for (const auto& span : spans) {
      clipped.emplace_back(std::min(span.first, text.size()), std::min(span.second, text.size()));
    }
    ASSERT_EQ(firstByEveryPosition(patterns, text, clipped, accept),
              PatternSearch(patterns).firstIn(text, spans, accept))
        << "text '" << text << "' round " << round;
  }
}
