#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "generator.h"
#include "stylesheet/brace_scan.h"
#include "stylesheet/rule_completion.h"
#include "stylesheet/rule_search_reference.h"
#include "test_helpers.h"
#include "text/text_files.h"

namespace {

const char kMenuBlock[] = "/* KELL: menu */\n.menu a\n{\ncolor: red;\n}";

class RuleCompletion : public TempDirTest {
 protected:
  // Completes www/s.css from a patch of `patch` and returns the stylesheet.
  std::string complete(const std::string& patch, const char* stylesheet = nullptr) {
    writeFile("s.csp", patch);
    if (stylesheet) writeFile("www/s.css", stylesheet);
    makeDir("www");
    generator.completeStylesheet("s.csp", "www/s.css");
    return exists("www/s.css") ? readText("www/s.css") : "<none>";
  }
};

}  // namespace

TEST_F(RuleCompletion, AppendsMissingBlockBetweenEmptyLines) {
  EXPECT_EQ(std::string("\n\n") + kMenuBlock + "\n\n", complete(kMenuBlock));
  EXPECT_EQ("Feldolgozas:s.csp\n + www/s.css OK\r\n", out.str());
}

TEST_F(RuleCompletion, WhenASelectorHasARule) {
  struct {
    const char* stylesheet;
    bool appended;
  } cases[] = {
      {".menu a\n{\nfont-size: 1em;\n}\n", false},
      {"/* .menu a */\nbody\n{\n}\n", false},        // a later "{" before the next "}" counts
      {"p {\nx: .menu a;\n}\n", true},               // inside declarations: "}" comes first
      {"p {\n}\n.menu a\n", true},                   // at the end, no "{" follows
      {"p {\n}\n.menu a;\n.menu a\n{\n}\n", false},  // the search goes on behind a miss
      {"/* KELL: menu */  \n.menu a\n{\ncolor: red;   \n}\n", false},  // verbatim after reading
  };
  for (const auto& c : cases) {
    std::string before = c.stylesheet;
    std::string after = complete(kMenuBlock, c.stylesheet);
    EXPECT_EQ(c.appended, after != before && after.find(kMenuBlock) != std::string::npos)
        << c.stylesheet << "---\n"
        << after;
  }
}

TEST_F(RuleCompletion, SelectorEndsAtLineFeedOrBrace) {
  // The blank before "{" belongs to the selector, so ".menu a{" is no rule for it.
  const char block[] = "/* KELL: x */\n.menu a {\n}";
  EXPECT_EQ(std::string(".menu a{\n}\n\n") + block + "\n\n", complete(block, ".menu a{\n}\n"));
  EXPECT_EQ(".menu a {\n}\n", complete(block, ".menu a {\n}\n"));
}

TEST_F(RuleCompletion, BlocksWithoutSelectorAreNeverAppended) {
  for (const char* patch :
       {"/* KELL: a */}", "/* KELL: a */\n}", "/* KELL: a */\n{\n}", "/* KELL: a */\n\n.x {\n}"}) {
    EXPECT_EQ("body {\n}\n", complete(patch, "body {\n}\n")) << patch;
  }
}

TEST_F(RuleCompletion, BlocksAreTestedAgainstTheStylesheetAsRead) {
  const std::string twice = std::string(kMenuBlock) + "\n" + kMenuBlock + "\n";
  std::string result = complete(twice);
  EXPECT_EQ(std::string("\n\n") + kMenuBlock + "\n\n" + kMenuBlock + "\n\n", result);
  const std::string sameSelector =
      std::string(kMenuBlock) + "\n/* KELL: more */\n.menu a\n{\nborder: 0;\n}\n";
  result = complete(sameSelector, "");
  EXPECT_NE(std::string::npos, result.find("border: 0;"));
  EXPECT_NE(std::string::npos, result.find("color: red;"));
}

TEST_F(RuleCompletion, MarkInsideABlockStartsNone) {
  const char patch[] = "/* KELL: a /* KELL: b */\n.a\n{\n}\n/* KELL: c */\n.c\n{\n}\n";
  EXPECT_EQ("\n\n/* KELL: a /* KELL: b */\n.a\n{\n}\n\n/* KELL: c */\n.c\n{\n}\n\n",
            complete(patch));
}

TEST_F(RuleCompletion, CollapsesEmptyLineRunsOfTheOldStylesheet) {
  EXPECT_EQ(".menu a {\n}\n\nbody {\n}\n", complete(kMenuBlock, ".menu a {\n}\n\n\n\nbody {\n}\n"));
}

TEST_F(RuleCompletion, PatchWithoutCompleteBlockWritesNothing) {
  EXPECT_EQ("<none>", complete("/* KELL: a\n.a {\n"));
  EXPECT_EQ("Feldolgozas:s.csp\n - rossz input file!\r\n", out.str());
}

TEST_F(RuleCompletion, StylesheetThatCannotBeRead) {
  writeFile("s.csp", kMenuBlock);
  makeDir("www/s.css");
  EXPECT_EQ("nyitasi hiba: www/s.css",
            errorOf([&] { generator.completeStylesheet("s.csp", "www/s.css"); }));
  EXPECT_EQ("nyitasi hiba: nincs.csp",
            errorOf([&] { generator.completeStylesheet("nincs.csp", "www/s.css"); }));
}

TEST_F(RuleCompletion, ASecondRunFindsBlocksWhoseLinesReadBackShorter) {
  // Lines that one trim leaves ending in a carriage return or a tab: the
  // patch holds them so, and so does the stylesheet they are appended to,
  // until it is read back, which trims them once more.
  for (const char* patch : {"/* KELL: a */\n.menu a\r \n{\ncolor: red;\n}\n",
                            "/* KELL: a */\n.menu a\t \n{\ncolor: red;\n}\n",
                            "/* KELL: a */ \r \n.menu a\n{\ncolor: red;\r\t \n}\n",
                            "/* KELL: a */\n.menu a\r \t \n{\n}\n/* KELL: b */\n.b\r \n{\n}\n"}) {
    writeFile("s.csp", patch);
    makeDir("www");
    std::remove("www/s.css");
    generator.completeStylesheet("s.csp", "www/s.css");
    // Appended as the patch reads: each line trimmed once.
    const std::string blocks = normalisedText(patch);
    std::string expected = "\n\n";
    for (std::size_t at = 0, end; (end = blocks.find("}\n", at)) != std::string::npos;
         at = end + 2) {
      expected += blocks.substr(at, end + 1 - at) + "\n\n";
    }
    EXPECT_EQ(expected, readText("www/s.css")) << patch;
    const std::string first = readFile("www/s.css");
    out.str("");
    generator.completeStylesheet("s.csp", "www/s.css");
    EXPECT_EQ("Feldolgozas:s.csp\n + www/s.css maradt\r\n", out.str()) << patch;
    EXPECT_EQ(first, readFile("www/s.css")) << patch;
  }
}

namespace {

// Hears where the rule search took blocks as present.
class RuleNotes : public VariantNotes {
 public:
  void ruleFound(std::size_t block, const std::string& stylesheet, std::size_t position) override {
    found += std::to_string(block) + "@" + std::to_string(position) + ":" +
             stylesheet.substr(position, 7) + ";";
  }
  std::string found;
};

}  // namespace

TEST_F(RuleCompletion, NotesHearTheOccurrenceTheRuleSearchAccepted) {
  RuleNotes notes;
  const Generator noting(out, err, nullptr, &notes);
  writeFile("s.csp", std::string(kMenuBlock) +
                         "\n/* KELL: menu again */\n.menu a\n{\nmargin: 0;\n}\n"
                         "/* KELL: new */\n.new\n{\n}\n/* KELL: none */}\n");
  // The first block stands verbatim, the second only by its selector, which
  // a comment holds first; the third is appended, the fourth has no selector.
  writeFile("www/s.css", std::string("/* .menu a */\np\n{\n}\n") + kMenuBlock + "\n");
  noting.completeStylesheet("s.csp", "www/s.css");
  EXPECT_EQ("1@3:.menu a;", notes.found);
}

TEST(RuleSearch, RuleHeadSpans) {
  struct {
    const char* stylesheet;
    const char* heads;  // each span's text, between bars
  } const cases[] = {
      {"a {\n}\n", "|a |"},     {"a {\n} b, c {} d", "|a || b, c |"},
      {"a {} b {", "|a |"},  // no "}" after the last "{"
      {"{a}{b}", ""},        // empty stretches head nothing
      {"a } b { c", ""},     // no "}" after its "{"
      {"a } b { c }", "| b |"}, {"x { y { z }", "|x || y |"},
      {"no braces", ""},
  };
  for (const auto& c : cases) {
    const std::string stylesheet = c.stylesheet;
    std::string heads;
    for (const auto& span : ruleHeadSpans(stylesheet)) {
      heads += "|" + stylesheet.substr(span.first, span.second - span.first) + "|";
    }
    EXPECT_EQ(c.heads, heads) << c.stylesheet;
  }
}

TEST(RuleSearch, AllSelectorsAtOnceAsEachSoughtAlone) {
  std::mt19937 random(1968);
  auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
  static const char* const sheetPieces[] = {"a", "aa", "b",  " ",  ",",  "\n", "{",
                                            "}", "/*", "*/", "a{", "}a", ".x"};
  // As selectorOf gives them: no brace, no line feed.
  static const char* const selectorPieces[] = {"a", "aa", "b", " ", ",", ".x", "*"};
  auto accept = [](std::size_t) { return true; };
  for (int round = 0; round < 4000; ++round) {
    std::string stylesheet;
    for (std::size_t n = pick(24); n > 0; --n)
      stylesheet += sheetPieces[pick(std::size(sheetPieces))];
    std::vector<std::string> selectors;
    for (std::size_t n = pick(7); n > 0; --n) {
      std::string selector;
      for (std::size_t k = pick(4); k > 0; --k) {
        selector += selectorPieces[pick(std::size(selectorPieces))];
      }
      selectors.push_back(selector);
    }
    std::vector<std::size_t> expected;
    for (const std::string& selector : selectors) {
      expected.push_back(findRuleHeadReference(stylesheet, selector, selector.size(), accept));
      // Without a brace in the selector, the step after a refused occurrence
      // changes nothing.
      ASSERT_EQ(expected.back(), findRuleHeadReference(stylesheet, selector, 1, accept));
    }
    ASSERT_EQ(expected, findRuleHeads(stylesheet, ruleHeadSpans(stylesheet), selectors))
        << "'" << stylesheet << "' round " << round;
  }
}

namespace {

// Hears all that completion tells of a stylesheet.
class CompletionNotes : public VariantNotes {
 public:
  void ruleFound(std::size_t block, const std::string& stylesheet, std::size_t position) override {
    found.push_back({block, position});
    read = stylesheet;
  }
  void stylesheetCompleted(const char*, const char*, const std::string&,
                           const std::vector<std::string>& completed,
                           const std::vector<bool>& appendedBlocks,
                           const std::string& stylesheet) override {
    blocks = completed;
    appended = appendedBlocks;
    completedFrom = stylesheet;
  }
  std::vector<std::pair<std::size_t, std::size_t>> found;
  std::string read;
  std::vector<std::string> blocks;
  std::vector<bool> appended;
  std::string completedFrom;  // the stylesheet as read, as the end tells it
};

}  // namespace

TEST_F(RuleCompletion, NestedRequiredBlocksAreTakenWhole) {
  struct {
    const char* patch;
    const char* blocks;  // each block, between bars
  } const cases[] = {
      {"/* KELL: p */\n@media print {\n  a { color: red }\n}\n",
       "|/* KELL: p */\n@media print {\n  a { color: red }\n}|"},
      {"/* KELL: p */\n@media print { a { color: red } }\n/* KELL: b */\nb\n{\n}\n",
       "|/* KELL: p */\n@media print { a { color: red } }|/* KELL: b */\nb\n{\n}|"},
      {"/* KELL: n */\n@media print {\n@supports (x: y) { a { } }\nb { }\n}\n}\n",
       "|/* KELL: n */\n@media print {\n@supports (x: y) { a { } }\nb { }\n}|"},
      // A mark inside a nested block starts no block of its own.
      {"/* KELL: m */\n@media print {\n/* KELL: a */\na { }\n}\n",
       "|/* KELL: m */\n@media print {\n/* KELL: a */\na { }\n}|"},
      // Braces in strings are not counted, in either quote; an escaped quote
      // ends no string, a line feed does.
      {"/* KELL: s */\n@media print { a::before { content: \"}\" } }\n",
       "|/* KELL: s */\n@media print { a::before { content: \"}\" } }|"},
      {"/* KELL: s */\n@media print { a::before { content: '\\'}' } }\n",
       "|/* KELL: s */\n@media print { a::before { content: '\\'}' } }|"},
      {"/* KELL: s */\n@media print { a { content: \"x\n}\n}\n",
       "|/* KELL: s */\n@media print { a { content: \"x\n}\n}|"},
      {"/* KELL: s */\na { content: \"{\" }\n}\n", "|/* KELL: s */\na { content: \"{\" }|"},
      // Braces in comments are not counted either.
      {"/* KELL: c */\n@media print { /* { */ a { color: red } }\n",
       "|/* KELL: c */\n@media print { /* { */ a { color: red } }|"},
      {"/* KELL: c */\n@media print { a { color: red /* } */ } }\n",
       "|/* KELL: c */\n@media print { a { color: red /* } */ } }|"},
      {"/* KELL: c */\na { /* { */ color: red }\n}\n", "|/* KELL: c */\na { /* { */ color: red }|"},
      // A block that is not nested still ends at its first "}", also one in a
      // comment.
      {"/* KELL: b */\nb\n{\nx; /* }\n*/ }\n", "|/* KELL: b */\nb\n{\nx; /* }|"},
      {"/* KELL: b */\nb\n{\n}\n}\n", "|/* KELL: b */\nb\n{\n}|"},
      // Nesting never closed: the block ends where the first "}" ends it, and
      // the scan for the next block goes on there.
      {"/* KELL: u */\n@media print {\na { color: red }\n",
       "|/* KELL: u */\n@media print {\na { color: red }|"},
      {"/* KELL: u */\n@media print {\na { color: red }\n/* KELL: b */\nb\n{\n}\n",
       "|/* KELL: u */\n@media print {\na { color: red }|/* KELL: b */\nb\n{\n}|"},
      // The mark's own line is not read for braces; a block without a line
      // feed is read whole.
      {"/* KELL: a */ x {\n.a\n{\n}\n}\n", "|/* KELL: a */ x {\n.a\n{\n}|"},
      {"/* KELL: x */ @media print { a { } }", "|/* KELL: x */ @media print { a { } }|"},
  };
  makeDir("www");
  for (const auto& c : cases) {
    writeFile("s.csp", c.patch);
    CompletionNotes notes;
    const Generator noting(out, err, nullptr, &notes);
    noting.completeStylesheet("s.csp", "www/s.css");
    std::string blocks = "|";
    for (const std::string& block : notes.blocks) blocks += block + "|";
    EXPECT_EQ(c.blocks, blocks) << c.patch;
  }
}

namespace {

// The cut of the required blocks as it reads: each block's rest scanned on
// its own from its first line feed, to the "}" that closes a nested block or
// to the end of the patch.
std::size_t straightforwardBlockEnd(const std::string& patch, std::size_t start, std::size_t end) {
  const std::size_t lineFeed = patch.find('\n', start);
  BraceScan scan(patch, lineFeed < end ? lineFeed + 1 : start);
  std::size_t depth = 0;
  bool nested = false;
  for (std::size_t brace; (brace = scan.next()) != std::string::npos;) {
    if (!nested && brace >= end) break;
    if (patch[brace] == '{') {
      if (++depth > 1) nested = true;
    } else if (--depth == 0) {
      return brace;
    }
  }
  return end;
}

TextList straightforwardBlocks(const std::string& patch) {
  TextList blocks;
  std::size_t scan = 0;
  for (;;) {
    const std::size_t start = patch.find("/* KELL:", scan);
    if (start == std::string::npos) break;
    std::size_t end = patch.find('}', start);
    if (end == std::string::npos) break;
    end = straightforwardBlockEnd(patch, start, end);
    blocks.push_back(patch.substr(start, end - start + 1));
    scan = end;
  }
  return blocks;
}

}  // namespace

TEST(RequiredBlocks, TheCutIsTheStraightforwardOne) {
  // Random patches of what the cut reacts to: the blocks, nested or not,
  // closed or not, with braces in comments and strings, each scan starting
  // where the one before would stand inside a comment or a string.
  const char* const pieces[] = {"{",
                                "}",
                                "/*",
                                "*/",
                                "\"",
                                "'",
                                "\\",
                                "\n",
                                "a",
                                " { ",
                                "/* KELL:",
                                "/* KELL: r */\n",
                                "@media print {\n"};
  std::mt19937 random(1998);
  for (int round = 0; round < 30000; ++round) {
    std::string patch;
    for (std::size_t n = random() % 40; n > 0; --n) patch += pieces[random() % std::size(pieces)];
    ASSERT_EQ(straightforwardBlocks(patch), requiredBlocks(patch)) << testing::PrintToString(patch);
  }
  // Long patches, where the scans of many blocks run into one another.
  for (int round = 0; round < 20; ++round) {
    std::string patch;
    for (std::size_t n = 2000; n > 0; --n) patch += pieces[random() % std::size(pieces)];
    ASSERT_EQ(straightforwardBlocks(patch), requiredBlocks(patch)) << testing::PrintToString(patch);
  }
}

TEST_F(RuleCompletion, ANestedBlockIsAppendedWholeAndFoundAgain) {
  const char patch[] = "/* KELL: nyomtatas */\n@media print\n{\na { color: red }\n}\n";
  const std::string block = "/* KELL: nyomtatas */\n@media print\n{\na { color: red }\n}";
  EXPECT_EQ("p {\n}\n\n" + block + "\n\n", complete(patch, "p {\n}\n"));
  out.str("");
  generator.completeStylesheet("s.csp", "www/s.css");
  EXPECT_EQ("Feldolgozas:s.csp\n + www/s.css maradt\r\n", out.str());
}

TEST_F(RuleCompletion, BlocksArePresentAsEachWasSoughtAlone) {
  // Each block sought on its own through the stylesheet as it was read:
  // verbatim as it reads back, else by its selector heading a rule.
  std::mt19937 random(2019);
  auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
  static const char* const selectors[] = {".a", ".a b", "b", ".a,b", " .a", ""};
  static const char* const bodies[] = {"{\n}", "{\nx: 1;\n}", "{ y; /* } */\n}", "{\r \n}"};
  for (int round = 0; round < 300; ++round) {
    std::vector<std::string> pieces;
    for (std::size_t n = 1 + pick(4); n > 0; --n) {
      pieces.push_back(std::string("/* KELL: k */\n") + selectors[pick(std::size(selectors))] +
                       "\n" + bodies[pick(std::size(bodies))] + "\n");
    }
    std::string patch, stylesheet;
    for (const std::string& piece : pieces) patch += piece;
    for (std::size_t n = pick(6); n > 0; --n) {
      switch (pick(4)) {
        case 0:
          stylesheet += pieces[pick(pieces.size())];
          break;
        case 1:
          stylesheet += std::string("/* ") + selectors[pick(std::size(selectors))] + " */\n";
          break;
        case 2:
          stylesheet += std::string(selectors[pick(std::size(selectors))]) + ".x {\n}\n";
          break;
        default:
          stylesheet += std::string(selectors[pick(std::size(selectors))]) + " {\n}\n";
      }
    }
    writeFile("s.csp", patch);
    writeFile("www/s.css", stylesheet);
    CompletionNotes notes;
    const Generator noting(out, err, nullptr, &notes);
    const std::string read = noting.readTextFile("www/s.css", false);
    noting.completeStylesheet("s.csp", "www/s.css");

    std::vector<std::pair<std::size_t, std::size_t>> found;
    std::vector<bool> appended;
    for (std::size_t i = 0; i < notes.blocks.size(); ++i) {
      std::string readBack = normalisedText(notes.blocks[i]);
      readBack.pop_back();
      const std::string selector = selectorOf(notes.blocks[i]);
      std::size_t head = std::string::npos;
      if (read.find(readBack) == std::string::npos && !selector.empty()) {
        head = findRuleHeadReference(read, selector, selector.size(),
                                     [](std::size_t) { return true; });
      }
      if (head != std::string::npos) found.push_back({i, head});
      appended.push_back(read.find(readBack) == std::string::npos && !selector.empty() &&
                         head == std::string::npos);
    }
    ASSERT_FALSE(notes.blocks.empty()) << patch;
    EXPECT_EQ(appended, notes.appended) << patch << "---\n" << stylesheet;
    EXPECT_EQ(found, notes.found) << patch << "---\n" << stylesheet;
    if (!found.empty()) {
      EXPECT_EQ(read, notes.read);
    }
    EXPECT_EQ(read, notes.completedFrom);
  }
}

TEST_F(RuleCompletion, UnderUtf8TheStylesheetIsWrittenInUtf8) {
  const Generator utf8(out, err, nullptr, nullptr, false, true);
  writeFile("s.csp", "/* KELL: bet\xfb */\n.\xe1 a\n{\ncolor: red;\n}\n");
  writeFile("www/s.css", "@charset \"ISO-8859-2\";\n/* \xf5r */\n");
  utf8.completeStylesheet("s.csp", "www/s.css");
  EXPECT_EQ(
      "@charset \"UTF-8\";\n/* \xc5\x91r */\n\n/* KELL: bet\xc5\xb1 */\n.\xc3\xa1 a\n{\ncolor: "
      "red;\n}\n\n",
      readText("www/s.css"));
  EXPECT_EQ(
      "Feldolgozas:s.csp\n"
      "varnok: notice: file s.csp has latin2 encoding\r\n"
      "varnok: notice: file www/s.css has latin2 encoding\r\n"
      " + www/s.css OK\r\n",
      out.str());

  // Written in UTF-8, it is found unchanged; so is the block, also where
  // the patch stays in ISO 8859-2.
  out.str("");
  utf8.completeStylesheet("s.csp", "www/s.css");
  EXPECT_EQ(
      "Feldolgozas:s.csp\n"
      "varnok: notice: file s.csp has latin2 encoding\r\n"
      " + www/s.css maradt\r\n",
      out.str());

  // An unchanged stylesheet in ISO 8859-2 is converted and written once.
  out.str("");
  writeFile("www/s.css", ".\xe1 a\n{\n}\n");
  utf8.completeStylesheet("s.csp", "www/s.css");
  EXPECT_EQ(".\xc3\xa1 a\n{\n}\n", readText("www/s.css"));
  EXPECT_NE(std::string::npos, out.str().find(" + www/s.css OK\r\n")) << out.str();
}
