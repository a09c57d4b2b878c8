#include "run/findings.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "generator.h"
#include "template/classification.h"
#include "test_helpers.h"

TEST(Findings, UnclosedComments) {
  const std::size_t none = std::string::npos;
  EXPECT_EQ(none, findUnclosedComment("/* KELL: a */\na\n{\n}"));
  EXPECT_EQ(21u, findUnclosedComment("/* KELL: a */\na\n{\nx; /* a }"));
  EXPECT_EQ(0u, findUnclosedComment("/* KELL: a\na\n{\n}"));
  EXPECT_EQ(none, findUnclosedComment("/* a */ /* b */}"));
}

TEST(Findings, CommentSpans) {
  const std::string text = "a /* b */ c /* d";
  const TextSpans spans = commentSpans(text);
  ASSERT_EQ(2u, spans.size());
  EXPECT_EQ(std::make_pair(std::size_t{2}, std::size_t{9}), spans[0]);
  EXPECT_EQ(std::make_pair(std::size_t{12}, text.size()), spans[1]);  // never closed
  const bool inside[] = {false, false, true,  true,  true, true, true, true,
                         true,  false, false, false, true, true, true, true};
  for (std::size_t at = 0; at < text.size(); ++at) {
    EXPECT_EQ(inside[at], insideSpan(spans, at)) << at;
  }
  EXPECT_TRUE(commentSpans("no comment */").empty());
  EXPECT_FALSE(insideSpan({}, 0));
}

TEST(Findings, SelectorsOfTheirOwn) {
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
    EXPECT_EQ(c.own, standsAsOwnSelector(c.stylesheet, c.at, 11)) << c.stylesheet;
  }
}

TEST(Findings, OwnRuleHeads) {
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
    EXPECT_EQ(c.found, findOwnRuleHead(c.stylesheet, "ul a")) << c.stylesheet;
  }
  EXPECT_EQ(none, findOwnRuleHead("{}", ""));
}

namespace {

class FindingsReportTest : public TempDirTest {
 protected:
  std::ostringstream lines;
  FindingsReport report{lines};
};

}  // namespace

TEST_F(FindingsReportTest, CountsEveryFindingButTheBlocksToAppend) {
  const std::string patch = "/* KELL: a */\na\n{\n}\n/* KELL: b */\nb\n{\nx; /* }\n";
  const std::vector<std::string> blocks = {"/* KELL: a */\na\n{\n}",
                                           "/* KELL: b */\nb\n{\nx; /* }"};
  report.stylesheetCompleted("p.csp", "www/p.css", patch, blocks, {true, true});
  EXPECT_EQ(
      "varnok: warning: p.csp(1): the required block of 'a' would be appended to www/p.css\r\n"
      "varnok: warning: p.csp(5): the required block of 'b' would be appended to www/p.css\r\n"
      "varnok: warning: p.csp(8): the required block of 'b' has a /* without */ before its "
      "closing }, so it ends inside the comment\r\n",
      lines.str());
  EXPECT_EQ(1, report.counted());
}

TEST_F(FindingsReportTest, BlocksTakenAsPresentFromACommentOrALongerSelector) {
  const std::string patch = "/* KELL: a */\nul a\n{\n}\n/* KELL: b */\nul b\n{\n}\n";
  const std::vector<std::string> blocks = {"/* KELL: a */\nul a\n{\n}",
                                           "/* KELL: b */\nul b\n{\n}"};
  const std::string stylesheet = "/* ul b */\nul a.x\n{\n}\n";
  report.ruleFound(0, stylesheet, 11);
  report.ruleFound(1, stylesheet, 3);
  report.stylesheetCompleted("p.csp", "www/p.css", patch, blocks, {false, false});
  EXPECT_EQ(
      "varnok: warning: p.csp(1): the required block of 'ul a' is taken as present from "
      "www/p.css(2), where 'ul a' stands inside a longer selector, so it is not appended\r\n"
      "varnok: warning: p.csp(5): the required block of 'ul b' is taken as present from "
      "www/p.css(1), where 'ul b' stands inside a comment, so it is not appended\r\n",
      lines.str());
  EXPECT_EQ(2, report.counted());

  // Where the selector heads a rule of its own somewhere, nothing is lost;
  // and the occurrences heard belong to one stylesheet only.
  lines.str("");
  const std::string sound = "/* ul a */\nul a\n{\n}\n";
  report.ruleFound(0, sound, 3);
  report.stylesheetCompleted("p.csp", "www/p.css", patch, blocks, {false, true});
  report.stylesheetCompleted("p.csp", "www/p.css", patch, blocks, {false, true});
  EXPECT_EQ(
      "varnok: warning: p.csp(5): the required block of 'ul b' would be appended to www/p.css\r\n"
      "varnok: warning: p.csp(5): the required block of 'ul b' would be appended to www/p.css\r\n",
      lines.str());
  EXPECT_EQ(2, report.counted());
}

TEST_F(FindingsReportTest, AConfigurationThatFailsReportsItsByteOrderMarkOnly) {
  writeFile("bom.cfg", "\xEF\xBB\xBF# lap\np.html\nLanguage x\n");
  writeFile("plain.cfg", "# lap\np.html\nLanguage x\n");
  // The reader tells the report of the mark and of the line error; a
  // configuration it cannot open has no line to fail.
  const Generator reading(out, err, nullptr, &report);
  for (const char* config : {"bom.cfg", "plain.cfg", "missing.cfg"}) {
    LanguageTables tables;
    TemplateTexts templates;
    report.variantBegins();
    EXPECT_THROW(reading.readConfiguration(tables, templates, config, "p.htp", true), ProgramError)
        << config;
  }
  EXPECT_EQ(
      "varnok: warning: bom.cfg: begins with a UTF-8 byte order mark, which becomes part of its "
      "first line\r\n",
      lines.str());
  EXPECT_EQ(1, report.counted());
}

namespace {

// The index of every template of `templates`, as the reader hands them over.
TemplateIndexes indexesOf(const TemplateTexts& templates) {
  TemplateIndexes indexes;
  for (const auto& [code, text] : templates) indexes[code] = std::make_unique<TemplateIndex>(text);
  return indexes;
}

}  // namespace

TEST_F(FindingsReportTest, IndexKihagyIsNeitherUnsetNorUnused) {
  // The option list is read by expansion, never expanded: a template that
  // holds no form of it does not make its "+" line unused, and its dollar
  // form in a template without a "+" line is no unset placeholder.
  LanguageTables tables;
  insertIfAbsent(tables[""], "", {"p.html", KindFileName, OriginFileName});
  insertIfAbsent(tables[""], "IndexKihagy", {"", KindAbsent, OriginConfigured});
  insertIfAbsent(tables[""], "cim", {"C", KindAbsent, OriginConfigured});
  EntrySources sources;
  sources.lines[""]["IndexKihagy"] = {4, "+IndexKihagy"};
  sources.lines[""]["cim"] = {5, "+cim C"};
  const TemplateTexts templates{{"", "<p>x</p>\n"}};
  TemplateIndexes indexes = indexesOf(templates);
  report.variantBegins();
  report.templatesIndexed(indexes);
  report.variantEnded("p.cfg", "p.htp", tables, templates, sources);
  EXPECT_EQ("varnok: warning: p.cfg(5): +cim is set but p.htp does not use it\r\n", lines.str());

  lines.str("");
  LanguageTables discovered;
  insertIfAbsent(discovered[""], "", {"p.html", KindFileName, OriginFileName});
  insertIfAbsent(discovered[""], "IndexKihagy", {"", KindDollar, OriginDiscovered});
  insertIfAbsent(discovered[""], "nev", {"", KindDollar, OriginDiscovered});
  const TemplateTexts used{{"", "$IndexKihagy $nev\n"}};
  TemplateIndexes usedIndexes = indexesOf(used);
  report.variantBegins();
  report.templatesIndexed(usedIndexes);
  report.variantEnded("p.cfg", "p.htp", discovered, used, EntrySources());
  EXPECT_EQ(
      "varnok: warning: p.htp(1): $nev is used but not set in p.cfg, so it is left out of the "
      "page\r\n",
      lines.str());
}
