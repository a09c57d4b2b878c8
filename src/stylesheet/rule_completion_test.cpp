#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "generator.h"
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
