#include "run/findings.h"

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "generator.h"
#include "platform/platform.h"
#include "template/classification.h"
#include "test_helpers.h"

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
  report.stylesheetCompleted("p.csp", "www/p.css", patch, blocks, {true, true}, "");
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
  report.stylesheetCompleted("p.csp", "www/p.css", patch, blocks, {false, false}, stylesheet);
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
  report.stylesheetCompleted("p.csp", "www/p.css", patch, blocks, {false, true}, sound);
  report.stylesheetCompleted("p.csp", "www/p.css", patch, blocks, {false, true}, sound);
  EXPECT_EQ(
      "varnok: warning: p.csp(5): the required block of 'ul b' would be appended to www/p.css\r\n"
      "varnok: warning: p.csp(5): the required block of 'ul b' would be appended to www/p.css\r\n",
      lines.str());
  EXPECT_EQ(2, report.counted());
}

TEST_F(FindingsReportTest, AStylesheetBlockNeverClosedComesLastAndCounts) {
  const std::string patch = "/* KELL: a */\na\n{\n}\n";
  const std::vector<std::string> blocks = {"/* KELL: a */\na\n{\n}"};
  const std::string open = "p {\n}\n@media print {\np { }\n";
  for (bool appended : {true, false}) {
    lines.str("");
    const int32_t before = report.counted();
    report.stylesheetCompleted("p.csp", "www/p.css", patch, blocks, {appended}, open);
    EXPECT_EQ(std::string(appended ? "varnok: warning: p.csp(1): the required block of 'a' would "
                                     "be appended to www/p.css\r\n"
                                   : "") +
                  "varnok: warning: www/p.css(3): a block opened here is never closed, so the "
                  "blocks appended after it land inside it\r\n",
              lines.str());
    EXPECT_EQ(before + 1, report.counted());
  }
  lines.str("");
  report.stylesheetCompleted("p.csp", "www/p.css", patch, blocks, {false}, "p {\n}\n");
  EXPECT_EQ("", lines.str());
}

TEST_F(FindingsReportTest, AConfigurationThatFailsReportsNothing) {
  // The reader drops a leading byte order mark, which is then no finding;
  // the lines before the error, though they hold UTF-8 and a Windows-1250
  // dash, are not reported, since the error ends the variant; a
  // configuration the reader cannot open has no line to fail.
  writeFile("bom.cfg", "\xEF\xBB\xBF# lap\np.html\nK\xC3\xA9 \x96\nLanguage x\n");
  writeFile("plain.cfg", "# lap\np.html\nLanguage x\n");
  const Generator reading(out, err, nullptr, &report);
  for (const char* config : {"bom.cfg", "plain.cfg", "missing.cfg"}) {
    LanguageTables tables;
    TemplateTexts templates;
    report.variantBegins();
    EXPECT_THROW(reading.readConfiguration(tables, templates, config, "p.htp", true), ProgramError)
        << config;
  }
  EXPECT_EQ("", lines.str());
  EXPECT_EQ(0, report.counted());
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
  report.templatesIndexed(tables, indexes);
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
  report.templatesIndexed(discovered, usedIndexes);
  report.variantEnded("p.cfg", "p.htp", discovered, used, EntrySources());
  EXPECT_EQ(
      "varnok: warning: p.htp(1): $nev is used but not set in p.cfg, so it is left out of the "
      "page\r\n",
      lines.str());
}

TEST_F(FindingsReportTest, CountsATextLostFromAMarkerOfThePage) {
  // The loader asks before it warns of a missing text file; the report
  // counts those whose text fills a marker that stands in the table's page.
  const TemplateTexts templates{
      {"", "<!-- $a -->\n<!-- $b_begin --><!-- $b --><!-- $b_end -->\n<!-- $eng_nyelv -->\n"},
      {"eng", "<!-- $eng_nyelv_begin --><!-- $eng_nyelv --><!-- $eng_nyelv_end -->\n"}};
  LanguageTables tables;
  for (const auto& entry : templates) {
    insertIfAbsent(tables[entry.first], "", {"p.html", KindFileName, OriginFileName});
  }
  TemplateIndexes indexes = indexesOf(templates);
  report.variantBegins();
  report.templatesIndexed(tables, indexes);
  struct Case {
    const char* code;
    const char* name;
    PlaceholderKind kind;
    bool counts;
  };
  const Case cases[] = {
      {"", "a", KindMarker, true},
      {"", "b", KindBlockWithMarker, true},
      {"eng", "eng_nyelv", KindBlockWithMarker, true},
      // eng's template gives eng_nyelv its kind; the base page holds its
      // marker without the block, which the text does not fill.
      {"", "eng_nyelv", KindBlockWithMarker, false},
      {"", "n", KindAbsent, false},
      {"eng", "a", KindMarker, false},
  };
  for (const Case& c : cases) {
    const int32_t before = report.counted();
    EXPECT_FALSE(report.textFileMissing(c.code, c.name, c.kind)) << c.name;
    EXPECT_EQ(before + (c.counts ? 1 : 0), report.counted()) << c.code << ":" << c.name;
  }
  EXPECT_EQ("", lines.str()) << "the warnings are the loader's";
}

TEST_F(FindingsReportTest, ALanguageEntryItsOwnTemplateLeavesUnfilled) {
  // A menu that writes eng's own name as plain text in eng's template: eng's
  // entry has no form there, so the base page keeps its block, and its text
  // files are looked for. The report says so once, naming eng's template,
  // after its other findings and before the stale pages, and tells the
  // loader to leave out the warnings of those files.
  makeDir("www/ger");
  writeFile("www/ger/p.html", "<p>alt</p>\n");
  const TemplateTexts templates{
      {"",
       "<li><!-- $eng_nyelv_begin --><a href=\"eng/p.html\">angol</a><!-- "
       "$eng_nyelv_end --></li>\n"},
      {"eng", "\xEF\xBB\xBF<li>English</li>\n"}};
  LanguageTables tables;
  for (const auto& entry : templates) {
    insertIfAbsent(tables[entry.first], "", {"p.html", KindFileName, OriginFileName});
    insertIfAbsent(tables[entry.first], "eng_nyelv", {"", KindAbsent, OriginConfigured});
  }
  TemplateIndexes indexes = indexesOf(templates);
  report.variantBegins();
  report.outputDirectory("www");
  report.templatesIndexed(tables, indexes);
  EXPECT_TRUE(report.textFileMissing("", "eng_nyelv", KindAbsent));
  EXPECT_TRUE(report.textFileMissing("eng", "eng_nyelv", KindAbsent));
  EXPECT_FALSE(report.textFileMissing("", "other", KindAbsent));
  // An entry of that name that a "+" line set takes the kind of its own
  // page's template: no finding tells of its file.
  EXPECT_FALSE(report.textFileMissing("", "eng_nyelv", KindMarker));
  EXPECT_EQ(0, report.counted()) << "a warning left out counts for nothing";
  report.variantEnded("p.cfg", "p.htp", tables, templates, EntrySources());
  const std::string stale =
      std::string("www") + platform::pathSeparator() + "ger" + platform::pathSeparator() + "p.html";
  EXPECT_EQ(
      "varnok: warning: p.eng.htp: begins with a UTF-8 byte order mark, which makes browsers read "
      "the page as UTF-8\r\n"
      "varnok: warning: p.eng.htp: holds no form of eng_nyelv, so eng_nyelv is not filled in the "
      "other pages and its text is looked for in files; write its block here too, with this "
      "language as plain text between the markers\r\n"
      "varnok: warning: " +
          stale + ": no longer made by p.cfg; the old page stays online\r\n",
      lines.str());
  EXPECT_EQ(3, report.counted());

  // What a variant heard is not the next one's.
  lines.str("");
  LanguageTables plain;
  insertIfAbsent(plain[""], "", {"q.html", KindFileName, OriginFileName});
  const TemplateTexts one{{"", "<p>q</p>\n"}};
  TemplateIndexes oneIndexes = indexesOf(one);
  report.variantBegins();
  report.templatesIndexed(plain, oneIndexes);
  EXPECT_FALSE(report.textFileMissing("", "eng_nyelv", KindAbsent));
  report.variantEnded("q.cfg", "q.htp", plain, one, EntrySources());
  EXPECT_EQ("", lines.str());
}

TEST_F(FindingsReportTest, ManyFindingsArePrintedWholeInOrderAFewHundredAtOnce) {
  // 3,000 names used but not set, each a finding of its own line: all of
  // them in text order, every write a run of whole lines, and far fewer
  // writes than findings.
  std::string text;
  LanguageTables tables;
  insertIfAbsent(tables[""], "", {"p.html", KindFileName, OriginFileName});
  for (int i = 0; i < 3000; ++i) {
    const std::string name = "n" + std::to_string(10000 + i);
    text += "$" + name + "\n";
    insertIfAbsent(tables[""], name, {"", KindDollar, OriginDiscovered});
  }
  const TemplateTexts templates{{"", text}};
  TemplateIndexes indexes = indexesOf(templates);
  PieceBuffer buffer;
  std::ostream err(&buffer);
  FindingsReport pieces(err);
  pieces.variantBegins();
  pieces.templatesIndexed(tables, indexes);
  pieces.variantEnded("p.cfg", "p.htp", tables, templates, EntrySources());
  std::string expected;
  for (int i = 0; i < 3000; ++i) {
    expected += "varnok: warning: p.htp(" + std::to_string(i + 1) + "): $n" +
                std::to_string(10000 + i) +
                " is used but not set in p.cfg, so it is left out of the page\r\n";
  }
  std::string printed;
  for (const std::string& piece : buffer.pieces) {
    EXPECT_EQ("\r\n", piece.substr(piece.size() - 2));
    printed += piece;
  }
  EXPECT_EQ(expected, printed);
  EXPECT_LT(buffer.pieces.size(), 100u);
  EXPECT_EQ(3000, pieces.counted());
}
