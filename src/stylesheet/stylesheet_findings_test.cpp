/*
 * Checks the stylesheet findings in two ways: on small written cases with their expected positions
 * and lines, and on random texts where a plainer computation gives the answer. RandomStylesheets
 * builds the random texts from pieces, and its fixed seeds make the same texts come up on every
 * run. The free function standsAsOwnSelector is the measure for StylesheetLayout, and the
 * reference searches are the measure for findOwnRuleHeads and blocksTakenFromShadows.
 */
#include "stylesheet/stylesheet_findings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "stylesheet/rule_completion.h"
#include "stylesheet/rule_search_reference.h"

TEST(StylesheetFindings, UnclosedComments) {
  const std::size_t none = std::string::npos;
  EXPECT_EQ(none, findUnclosedComment("/* KELL: a */\na\n{\n}"));
  EXPECT_EQ(21u, findUnclosedComment("/* KELL: a */\na\n{\nx; /* a }"));
  EXPECT_EQ(0u, findUnclosedComment("/* KELL: a\na\n{\n}"));
  EXPECT_EQ(none, findUnclosedComment("/* a */ /* b */}"));
}

TEST(StylesheetFindings, CommentSpans) {
  const std::string text = "a /* b */ c /* d";
  const TextSpans spans = commentSpans(text);
  ASSERT_EQ(2u, spans.size());
  EXPECT_EQ(std::make_pair(std::size_t{2}, std::size_t{9}), spans[0]);
  EXPECT_EQ(std::make_pair(std::size_t{12}, text.size()), spans[1]);  // never closed
  // One entry for each of the 16 bytes: true from 2 to 8 and from 12 to the end.
  const bool inside[] = {false, false, true,  true,  true, true, true, true,
                         true,  false, false, false, true, true, true, true};
  for (std::size_t at = 0; at < text.size(); ++at) {
    EXPECT_EQ(inside[at], insideSpan(spans, at)) << at;
  }
  EXPECT_TRUE(commentSpans("no comment */").empty());
  EXPECT_FALSE(insideSpan({}, 0));
}

TEST(StylesheetFindings, SelectorsOfTheirOwn) {
  struct {
    const char* stylesheet;
    std::size_t at;
    bool own;
  } const cases[] = {
      {"ul.fulek li {", 0, true},        {"ul.fulek li\n{", 0, true},
      {"ul.fulek li", 0, true},  // the end of the text
      {"h1, ul.fulek li {", 4, true},    {"h1,ul.fulek li{", 3, true},
      {"} ul.fulek li, p {", 2, true},   {"x\n\tul.fulek li\t,", 3, true},
      {"ul.fulek li.aktiv {", 0, false}, {"ul.fulek li a {", 0, false},
      {"ul.fulek li:hover {", 0, false}, {"div ul.fulek li {", 4, false},
      {"ul > ul.fulek li {", 5, false},  {"{ ul.fulek li {", 2, false},
      {"/* ul.fulek li */", 3, false},
  };
  for (const auto& c : cases) {
    // 11 is the length of "ul.fulek li", the selector in each row. The row with a comment fails
    // for the "*" before the selector, as this function knows nothing of comments.
    EXPECT_EQ(c.own, standsAsOwnSelector(c.stylesheet, c.at, 11)) << c.stylesheet;
  }
}

TEST(StylesheetFindings, OwnRuleHeads) {
  const std::size_t none = std::string::npos;
  struct {
    const char* stylesheet;
    std::size_t found;
  } const cases[] = {
      {"ul a\n{\n}\n", 0},
      {"/* ul a */\nul a\n{\n}\n", 11},      // past the comment
      {"ul a.x\n{\n}\n", none},              // only a longer selector
      {"/* ul a */ p\n{\n}\n", none},        // only a comment
      {"p { color: ul a; }\nul a {", none},  // in declarations, then no rule
      {"h1, ul a\n{\n}\n", 4},
      {"ul a.x {\n}\nul a, p {\n}\n", 11},
  };
  for (const auto& c : cases) {
    // The row with declarations gives npos for two reasons: after "ul a;" the "}" comes before any
    // "{", and the last "{" has no "}" after it.
    EXPECT_EQ(c.found, findOwnRuleHead(c.stylesheet, "ul a")) << c.stylesheet;
  }
  EXPECT_EQ(none, findOwnRuleHead("{}", ""));
}

namespace {

// Small random stylesheets and selectors, made of the pieces that the
// searches look at: braces, comments, blanks, commas and line ends, and
// selectors that stand alone or inside longer ones.
class RandomStylesheets {
 public:
  explicit RandomStylesheets(unsigned seed) : random_(seed) {}

  // From 0 to count - 1; `count` must not be 0, as it divides.
  std::size_t pick(std::size_t count) { return static_cast<std::size_t>(random_() % count); }

  std::string stylesheet() {
    static const char* const pieces[] = {"a", "b", "a b", " ",  "\t", ",",   "\n",
                                         "{", "}", "/*",  "*/", ".x", "a.x", "a,b"};
    std::string text;
    for (std::size_t n = pick(24); n > 0; --n) text += pieces[pick(std::size(pieces))];
    return text;
  }

  // As selectorOf gives them: without a brace or a line feed.
  std::string selector() {
    static const char* const pieces[] = {"a", "b", "a b", " ", "\t", ",", ".x", "/*", "*"};
    std::string text;
    for (std::size_t n = pick(4); n > 0; --n) text += pieces[pick(std::size(pieces))];
    return text;
  }

 private:
  std::mt19937 random_;
};

// Counts the line feeds before the position anew at each call, so the expected lines do not rest
// on the LineIndex under test.
int32_t lineAt(const std::string& text, std::size_t position) {
  const std::size_t end = std::min(position, text.size());
  return 1 + static_cast<int32_t>(std::count(text.begin(), text.begin() + end, '\n'));
}

}  // namespace

TEST(StylesheetFindings, TheLayoutTellsOwnSelectorsAsTheTestDoes) {
  RandomStylesheets random(2024);
  for (int round = 0; round < 500; ++round) {
    const std::string stylesheet = random.stylesheet();
    const StylesheetLayout layout(stylesheet);
    for (std::size_t at = 0; at <= stylesheet.size(); ++at) {
      // Lengths run to one past the end of the text, so the clamping on both sides is compared
      // too; at the end itself that leaves lengths 0 and 1.
      for (std::size_t length = 0; at + length <= stylesheet.size() + 1; ++length) {
        ASSERT_EQ(standsAsOwnSelector(stylesheet, at, length),
                  layout.standsAsOwnSelector(at, length))
            << "'" << stylesheet << "' at " << at << " length " << length;
      }
    }
  }
}

TEST(StylesheetFindings, OwnRuleHeadsOfAllSelectorsAtOnce) {
  RandomStylesheets random(1939);
  for (int round = 0; round < 3000; ++round) {
    const std::string stylesheet = random.stylesheet();
    std::vector<std::string> selectors;
    for (std::size_t n = random.pick(6); n > 0; --n) selectors.push_back(random.selector());
    std::vector<std::size_t> expected;
    for (const std::string& selector : selectors) {
      expected.push_back(findOwnRuleHeadReference(stylesheet, selector));
    }
    ASSERT_EQ(expected, findOwnRuleHeads(StylesheetLayout(stylesheet), selectors))
        << "'" << stylesheet << "' round " << round;
  }
}

TEST(StylesheetFindings, BlocksToAppendAndBlocksEndingInComments) {
  const std::string patch = "x\n/* KELL: a */\na\n{\n}\n/* KELL: b */\nb\n{\nx; /* }\n";
  const TextList blocks = {"/* KELL: a */\na\n{\n}", "/* KELL: b */\nb\n{\nx; /* }"};
  // Puts index, selector and line in one string, so one comparison checks the contents, the order
  // and the number of the findings.
  auto lines = [](const std::vector<BlockFinding>& found) {
    std::string text;
    for (const BlockFinding& f : found) {
      text += std::to_string(f.block) + " " + f.selector + " " + std::to_string(f.line) + ";";
    }
    return text;
  };
  EXPECT_EQ("0 a 2;1 b 6;", lines(blocksToAppend(patch, blocks, {true, true})));
  EXPECT_EQ("1 b 6;", lines(blocksToAppend(patch, blocks, {false, true})));
  EXPECT_EQ("", lines(blocksToAppend(patch, blocks, {false, false})));
  // At the line of the "/*" that has no "*/".
  EXPECT_EQ("1 b 9;", lines(blocksEndingInComments(patch, blocks)));
  EXPECT_EQ("", lines(blocksEndingInComments(patch, {blocks[0]})));
}

TEST(StylesheetFindings, UnclosedBlocks) {
  struct {
    const char* stylesheet;
    int32_t line;
  } const cases[] = {
      {"", 0},
      {"a {\n}\n", 0},
      {"@media print {\na { color: red }\n", 1},
      {"a {\n}\n@media screen {\nb {\nc {\n}\n", 3},  // the outermost still open
      {"a {\n}\n}\nb {\n", 4},                        // a stray "}" closes nothing
      {"}\n", 0},
      {"/* { */\na { content: \"{\" }\n", 0},
      {"a { content: '}' }\n", 0},
      {"a { content: '{\n}\n", 0},  // the line feed ends the string
      {"a { /* } */\n", 1},
      {"a {\n/* }\n", 1},  // a comment never closed hides what follows
      {"a { content: \"}", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(c.line, unclosedBlockLine(c.stylesheet)) << c.stylesheet;
}

TEST(StylesheetFindings, BlocksTakenFromShadows) {
  const std::string patch = "/* KELL: a */\nul a\n{\n}\n/* KELL: b */\nul b\n{\n}\n";
  const TextList blocks = {"/* KELL: a */\nul a\n{\n}", "/* KELL: b */\nul b\n{\n}"};
  auto shadows = [&](const std::string& stylesheet, const std::vector<RuleFound>& found) {
    std::string text;
    for (const ShadowedBlock& s : blocksTakenFromShadows(patch, blocks, stylesheet, found)) {
      text += std::to_string(s.block.block) + " " + s.block.selector + " " +
              std::to_string(s.block.line) + " " + std::to_string(s.stylesheetLine) +
              (s.inComment ? " comment;" : " longer;");
    }
    return text;
  };
  // "ul b" at 3 is in a comment, "ul a" at 11 is the start of "ul a.x", and neither selector has a
  // rule elsewhere.
  const std::string shadowing = "/* ul b */\nul a.x\n{\n}\n";
  EXPECT_EQ("0 ul a 1 2 longer;1 ul b 5 1 comment;", shadows(shadowing, {{0, 11}, {1, 3}}));
  EXPECT_EQ("1 ul b 5 1 comment;", shadows(shadowing, {{1, 3}, {2, 3}}));  // no third block
  // A rule of the selector's own elsewhere, or the occurrence taken is one.
  EXPECT_EQ("", shadows("/* ul a */\nul a\n{\n}\n", {{0, 3}}));
  EXPECT_EQ("", shadows("/* ul a */\nul a\n{\n}\n", {{0, 11}}));
  EXPECT_EQ("", shadows(shadowing, {}));
}

TEST(StylesheetFindings, BlocksTakenFromShadowsAsEachWasSoughtAlone) {
  // Each block's selector sought on its own, as the findings read the
  // stylesheet once per block before.
  RandomStylesheets random(5117);
  for (int round = 0; round < 2000; ++round) {
    const std::string stylesheet = random.stylesheet();
    std::string patch;
    TextList blocks;
    std::vector<RuleFound> found;
    std::string expected;
    for (std::size_t n = random.pick(6); n > 0; --n) {
      const std::string selector = random.selector();
      blocks.push_back("/* KELL: */\n" + selector + "\n{\n}");
      // The block starts where the patch ends so far; the search through the patch must find this
      // known offset again, also for equal blocks.
      const std::size_t start = patch.size();
      patch += blocks.back() + "\n";
      // Takes the first rule head whatever it stands in, as a comment or a longer selector is what
      // makes a shadow. The step may be 0 here, because the empty selector returns before the
      // walk.
      const std::size_t head = findRuleHeadReference(stylesheet, selector, selector.size(),
                                                     [](std::size_t) { return true; });
      if (head == std::string::npos) continue;
      // A selector with no head still has its block in `blocks`, so the index comes from that list
      // and not from the number found.
      found.push_back({blocks.size() - 1, head});
      const TextSpans comments = commentSpans(stylesheet);
      const bool inComment = insideSpan(comments, head);
      if (!inComment && standsAsOwnSelector(stylesheet, head, selector.size())) continue;
      if (findOwnRuleHeadReference(stylesheet, selector) != std::string::npos) continue;
      // Needs selectorOf to give back the selector written into the block byte for byte, blanks
      // included.
      expected += selector + "@" + std::to_string(lineAt(patch, start)) + "/" +
                  std::to_string(lineAt(stylesheet, head)) + (inComment ? "c;" : "l;");
    }
    std::string shadowed;
    for (const ShadowedBlock& s : blocksTakenFromShadows(patch, blocks, stylesheet, found)) {
      shadowed += s.block.selector + "@" + std::to_string(s.block.line) + "/" +
                  std::to_string(s.stylesheetLine) + (s.inComment ? "c;" : "l;");
    }
    ASSERT_EQ(expected, shadowed) << "'" << stylesheet << "' round " << round;
  }
}
