#include "run/findings.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "page_syntax.h"
#include "test_helpers.h"
#include "text/encoding.h"
#include "text/writing_output.h"

TEST(Findings, Utf8Sequences) {
  const std::size_t none = std::string::npos;
  EXPECT_EQ(1u, findUtf8Sequence("a\xC3\xA9"));         // two bytes
  EXPECT_EQ(0u, findUtf8Sequence("\xE2\x80\x93"));      // three
  EXPECT_EQ(0u, findUtf8Sequence("\xF0\x9F\x98\x80"));  // four
  EXPECT_EQ(none, findUtf8Sequence("plain ascii"));
  EXPECT_EQ(none, findUtf8Sequence("\xE9t\xE9"));           // Latin-2 letters
  EXPECT_EQ(none, findUtf8Sequence("\xC0\xAF"));            // overlong
  EXPECT_EQ(none, findUtf8Sequence("\xE0\x80\xAF"));        // overlong
  EXPECT_EQ(none, findUtf8Sequence("\xED\xA0\x80"));        // a surrogate
  EXPECT_EQ(none, findUtf8Sequence("\xF4\x90\x80\x80"));    // past U+10FFFF
  EXPECT_EQ(none, findUtf8Sequence("\xC3"));                // cut off
  EXPECT_EQ(none, findUtf8Sequence("\xE2\x80"));            // cut off
  EXPECT_EQ(3u, findUtf8Sequence("\xC3\xA9x\xC3\xA1", 1));  // from a position
  EXPECT_TRUE(startsWithByteOrderMark("\xEF\xBB\xBFx"));
  EXPECT_FALSE(startsWithByteOrderMark("x\xEF\xBB\xBF"));
  EXPECT_FALSE(startsWithByteOrderMark("\xEF\xBB"));
}

TEST(Findings, LinesAndBlanks) {
  EXPECT_EQ(1, lineOf("abc", 0));
  EXPECT_EQ(1, lineOf("a\nb\n", 1));
  EXPECT_EQ(2, lineOf("a\nb\n", 2));
  EXPECT_EQ(3, lineOf("a\nb\n", 99));
  EXPECT_TRUE(isBlank(""));
  EXPECT_TRUE(isBlank(" \t\r\n\n"));
  EXPECT_FALSE(isBlank("\n.\n"));
}

TEST(Findings, UnstableLines) {
  const std::size_t none = std::string::npos;
  EXPECT_EQ(none, findUnstableLine(""));
  EXPECT_EQ(none, findUnstableLine("a\n\n  b\n"));  // leading blanks stay
  EXPECT_EQ(2u, findUnstableLine("a\nb \nc\n"));
  EXPECT_EQ(2u, findUnstableLine("a\n\tb\n"));
  EXPECT_EQ(0u, findUnstableLine("a\t\n"));
  EXPECT_EQ(0u, findUnstableLine("a\r\n"));
  EXPECT_EQ(2u, findUnstableLine("a\nb"));  // no line feed at its end
}

TEST(Findings, UnpairedBlockMarkers) {
  struct {
    const char* text;
    const char* found;  // name, b(egin) or e(nd), and position, per marker
  } cases[] = {
      {"<!-- $a_begin -->x<!-- $a_end -->", ""},
      {"<!-- $a_begin --><!-- $a_begin --><!-- $a_end --><!-- $a_end -->", ""},
      {"<!-- $a_begin -->x", "a b 0;"},
      {"x<!-- $a_end -->", "a e 1;"},
      {"<!-- $a_end --><!-- $a_begin --><!-- $a_end -->", "a e 0;"},
      {"<!-- $a_begin --><!-- $a_end --><!-- $a_end --><!-- $a_begin -->", "a e 32;a b 47;"},
      {"<!-- $a_begin --><!-- $a_begin --><!-- $a_end -->", "a b 17;"},
      // A name holding "_begin" is the name; without the marker's spacing or
      // "$" no marker.
      {"<!-- $x_begin_begin --><!-- $x_begin_end -->", ""},
      {"<!--$a_begin --> $a_begin --> <!-- a_begin -->", ""},
      {"<!-- $b_begin --><!-- $a_end -->", "b b 0;a e 17;"},
  };
  for (const auto& c : cases) {
    std::string found;
    for (const UnpairedMarker& marker : unpairedBlockMarkers(c.text)) {
      found += marker.name + (marker.begin ? " b " : " e ") + std::to_string(marker.position) + ";";
    }
    EXPECT_EQ(c.found, found) << c.text;
  }
}

TEST(Findings, Windows1250Bytes) {
  const std::size_t none = std::string::npos;
  struct {
    const char* text;
    std::size_t found;
  } const cases[] = {
      {"\x84Konyvtar\x94", 0},  // Notepad's quotation marks
      {"9\x96"
       "18",
       1},  // its dash
      {"a\xE2\x80\x93"
       "b",
       none},  // a UTF-8 dash holds 80 and 93
      {"\xE2\x80\x9E"
       "x\x9F",
       4},                                // after a UTF-8 quotation mark
      {"\xE2\x80", 1},                    // a sequence cut off leaves its 80
      {"\xC3\xA9\x96", 2},                // after a UTF-8 letter
      {"\xE9t\xE9 \xF5 \xA0\xFF", none},  // Latin-2 letters
      {"\xC0\x80", 1},                    // an overlong form is no sequence
      {"plain", none},
  };
  for (const auto& c : cases) EXPECT_EQ(c.found, findWindows1250Byte(c.text)) << c.text;
  EXPECT_EQ(3u, findWindows1250Byte("\x84"
                                    "ab\x84\x84",
                                    1));
}

namespace {

PlaceholderValue value(PlaceholderKind kind, PlaceholderOrigin origin = OriginConfigured,
                       const std::string& text = "") {
  return PlaceholderValue(text, kind, origin);
}

std::string shadowsOf(const std::string& text, const PlaceholderTable& table) {
  std::string found;
  for (const PrefixShadow& shadow : findPrefixShadows(text, table)) {
    found += shadow.name + "@" + std::to_string(shadow.position) + ":" + shadow.run + ";";
  }
  return found;
}

}  // namespace

TEST(Findings, PrefixShadows) {
  const PlaceholderTable ab{{"a", value(KindDollar)}, {"ab", value(KindDollar)}};
  EXPECT_EQ("a@3:ab;", shadowsOf("$a $ab $abc", ab));  // only the first, only a acts
  EXPECT_EQ("", shadowsOf("$a $ab.", PlaceholderTable{{"ab", value(KindDollar)}}));
  EXPECT_EQ("ab@0:abc;", shadowsOf("$abc", PlaceholderTable{{"ab", value(KindDollar)}}));
  // A discovered name acts but is not reported; a marker name does not act.
  EXPECT_EQ("", shadowsOf("$xyz", PlaceholderTable{{"x", value(KindDollar, OriginDiscovered)},
                                                   {"xy", value(KindDollar)}}));
  EXPECT_EQ("mn@0:mno;",
            shadowsOf("$mno <!-- $m -->",
                      PlaceholderTable{{"m", value(KindMarker)}, {"mn", value(KindDollar)}}));
  // A name's own unpaired block marker is a finding of its own.
  const PlaceholderTable c{{"c", value(KindDollar)}};
  EXPECT_EQ("", shadowsOf("<!-- $c_begin -->x", c));
  EXPECT_EQ("", shadowsOf("x<!-- $c_end -->", c));
  EXPECT_EQ("c@18:c_begin;", shadowsOf("<!-- $c_begin --> $c_begin", c));
  EXPECT_EQ("c@5:cd_begin;", shadowsOf("<!-- $cd_begin -->", c));
  // Markers that pair here, of a name classified against another template.
  EXPECT_EQ("c@5:c_begin;", shadowsOf("<!-- $c_begin -->x<!-- $c_end -->", c));
  // What a discovered block covers leaves the page; a kept block's content
  // stays.
  const PlaceholderTable withBlocks{
      {"a", value(KindDollar)}, {"r", value(KindBlock, OriginDiscovered)}, {"q", value(KindBlock)}};
  EXPECT_EQ("", shadowsOf("<!-- $r_begin -->$ab<!-- $r_end -->", withBlocks));
  EXPECT_EQ("a@33:ab;", shadowsOf("<!-- $r_begin -->x<!-- $r_end -->$ab", withBlocks));
  EXPECT_EQ("a@17:ab;", shadowsOf("<!-- $q_begin -->$ab<!-- $q_end -->", withBlocks));
  EXPECT_EQ("a@52:ab;",
            shadowsOf("<!-- $r_begin -->$ax<!-- $r_end --><!-- $r_begin -->$ab", withBlocks));
  // IndexKihagy is never expanded; the file-name entry has no dollar form.
  EXPECT_EQ("", shadowsOf("$IndexKihagyx $x",
                          PlaceholderTable{{"", value(KindFileName, OriginFileName, "p.html")},
                                           {"IndexKihagy", value(KindDollar)}}));
  EXPECT_EQ("b@4:b1;a@8:a_x;",
            shadowsOf("$a. $b1 $a_x $b",
                      PlaceholderTable{{"a", value(KindDollar)}, {"b", value(KindDollar)}}));
}

namespace {

std::string unmatchedIn(const std::string& list, const std::string& templateText,
                        PlaceholderTable table = {}) {
  table.emplace("k", value(KindBlock));
  std::string found;
  for (const std::string& v : unmatchedOptionValues(list, table, templateText)) found += v + ";";
  return found;
}

}  // namespace

TEST(Findings, OptionValuesWithoutAKeptLine) {
  const std::string begin = "<!-- $k_begin -->", end = "<!-- $k_end -->";
  struct {
    const char* list;
    std::string templateText;
    const char* unmatched;
  } const cases[] = {
      {"a b a", begin + "\n<option value=\"a\">A\n" + end + "\n<option value=\"b\">B\n", "b;"},
      {"a", begin + "\n  \t<OPTION Value=\"A\">A\n" + end, ""},  // any case, indented
      {"A", begin + "\n<option value=\"a\">A\n" + end, ""},
      {"a", begin + "\n<option value=\"a\" selected>A\n" + end, "a;"},  // not the element
      {"a", begin + "\n<p><option value=\"a\">A\n" + end, "a;"},        // not the line's start
      {"a", begin + "<option value=\"a\">A" + end, ""},        // the block text's first line
      {"a", begin + "\n$x<option value=\"a\">A\n" + end, ""},  // a dollar form may vanish
      {"a", begin + "\n<!-- $m --> <option value=\"a\">\n" + end, ""},  // so may a marker
      {"a", begin + "\nUS$<option value=\"a\">\n" + end, "a;"},         // a lone "$" stays
      {"a", begin + "\n<option value=\"$v\">\n" + end, ""},             // could be any value
      {"a", begin + "\n<option$v>\n" + end, ""},
      {"a", end + "<option value=\"a\">" + begin, "a;"},  // the end marker first: no block
      // Generous: what stands between two blocks of one name counts as kept.
      {"a", begin + "\n" + end + "<option value=\"a\">" + begin + "\n" + end, ""},
      {"a b", "<!-- $j_begin -->\n<option value=\"a\">\n<!-- $j_end -->", "a;b;"},
      // A value is the whole value: a longer one, or one that stops short,
      // is another; a value that holds a double quote is matched as written.
      {"ab a", begin + "\n<option value=\"abc\">\n<option value=\"a\">\n" + end, "ab;"},
      {"a\"b a", begin + "\n<option value=\"a\"B\">\n" + end, "a;"},
      {"a\"b", begin + "\n<option value=\"a\">\n" + end, "a\"b;"},
      {"", begin + "\n" + end, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.unmatched, unmatchedIn(c.list, c.templateText)) << c.templateText;
  }
  // A discovered block is removed, not kept.
  EXPECT_EQ("a;", unmatchedIn("a", "<!-- $r_begin -->\n<option value=\"a\">\n<!-- $r_end -->",
                              {{"r", value(KindBlock, OriginDiscovered)}}));
  // Configured texts count: a marker's text file, and one that brings block
  // markers along makes the whole template count.
  EXPECT_EQ("b;", unmatchedIn(
                      "a b", "<!-- $m -->",
                      {{"m", value(KindMarker, OriginConfigured, "x\n <option value=\"a\">\n")}}));
  EXPECT_EQ("", unmatchedIn("a", "<option value=\"a\">\n<!-- $m -->",
                            {{"m", value(KindMarker, OriginConfigured, "<!-- $q_end -->")}}));
  // The option list itself is no text of the page.
  EXPECT_EQ(
      "a;",
      unmatchedIn("a", "",
                  {{"IndexKihagy", value(KindAbsent, OriginConfigured, "<option value=\"a\">")}}));
}

namespace {

class FindingsReportTest : public TempDirTest {
 protected:
  std::ostringstream lines;
  WritingOutput output{out, false};
  FindingsReport report{lines, output};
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

TEST_F(FindingsReportTest, AConfigurationThatFailsReportsItsByteOrderMarkOnly) {
  writeFile("bom.cfg", "\xEF\xBB\xBF# lap\np.html\n");
  writeFile("plain.cfg", "# lap\np.html\n");
  report.configurationFailed("bom.cfg");
  report.configurationFailed("plain.cfg");
  report.configurationFailed("missing.cfg");  // nothing to read: no finding, no error
  EXPECT_EQ(
      "varnok: warning: bom.cfg: begins with a UTF-8 byte order mark, which becomes part of its "
      "first line\r\n",
      lines.str());
  EXPECT_EQ(1, report.counted());
}

TEST(Findings, AnOptionValueThatExpansionDropsIsNeverReported) {
  // Random templates of blocks, markers, dollar forms and option lines: where
  // listing a value changes the page, some kept line began with its option
  // element, so the value must not be among those reported.
  const char* const pieces[] = {
      "<!-- $k_begin -->",
      "<!-- $k_end -->",
      "<!-- $j_begin -->",
      "<!-- $j_end -->",
      "<!-- $m -->",
      "<!-- $k -->",
      "$x",
      "$",
      "<option value=\"a\">",
      "<OPTION VALUE=\"B\">",
      "<option value=\"c\" x>",
      "<p>",
      "\n",
      "\n",
      " ",
      "\t",
  };
  const char* const texts[] = {"", "<option value=\"b\">\n", "\n <option value=\"a\">",
                               "<!-- $j_end -->", "x"};
  std::mt19937 random(20261220);
  auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
  int dropped = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string templateText;
    for (std::size_t n = 1 + pick(14); n > 0; --n) templateText += pieces[pick(std::size(pieces))];
    PlaceholderTable table;
    for (const char* name : {"j", "k", "m", "x"}) {
      const PlaceholderKind kind = Generator::classifyPlaceholder(templateText, name);
      if (kind == KindAbsent) continue;
      const PlaceholderOrigin origin = pick(3) == 0 ? OriginDiscovered : OriginConfigured;
      table.emplace(name, value(kind, origin,
                                origin == OriginConfigured ? texts[pick(std::size(texts))] : ""));
    }
    auto expanded = [&](const std::string& list) {
      PlaceholderTable withList = table;
      withList.emplace(syntax::kOptionListName, value(KindAbsent, OriginConfigured, list));
      std::string page = templateText;
      Generator::expandTemplate(withList, page, "p.html");
      return page;
    };
    const std::string unfiltered = expanded("");
    for (const char* listed : {"a", "b", "c"}) {
      if (expanded(listed) == unfiltered) continue;
      ++dropped;
      for (const std::string& reported : unmatchedOptionValues(listed, table, templateText)) {
        ADD_FAILURE() << "reported " << reported << " though a line was dropped, in:\n"
                      << templateText;
      }
    }
  }
  EXPECT_GT(dropped, 30);  // the draw reaches the filter often enough to mean something
}

TEST(Findings, APrefixShadowReportedShowsInThePage) {
  // Random templates of dollar forms and blocks: where a shadow of a name is
  // reported, the page shows that name's value followed by the rest of the
  // longer dollar form.
  const char* const pieces[] = {
      "$a",
      "$ab",
      "$abc",
      "$b",
      "$b_x",
      "$a_begin",
      "<!-- $a_begin -->",
      "<!-- $ab -->",
      "<!-- $r_begin -->",
      "<!-- $r_end -->",
      "<!-- $q_begin -->",
      "<!-- $q_end -->",
      "<!-- $ab_begin -->",
      "<!-- $ab_end -->",
      " ",
      "\n",
  };
  std::mt19937 random(1250);
  auto pick = [&](std::size_t count) { return static_cast<std::size_t>(random() % count); };
  int reported = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string templateText;
    for (std::size_t n = 1 + pick(10); n > 0; --n) templateText += pieces[pick(std::size(pieces))];
    PlaceholderTable table;
    for (const char* name : {"a", "ab", "abc", "b", "b_x", "q", "r"}) {
      const PlaceholderKind kind = Generator::classifyPlaceholder(templateText, name);
      if (kind == KindAbsent) continue;
      const bool discovered = name[0] == 'r' || pick(4) == 0;
      table.emplace(name, value(kind, discovered ? OriginDiscovered : OriginConfigured,
                                discovered ? "" : std::string("<") + name + ">"));
    }
    for (const PrefixShadow& shadow : findPrefixShadows(templateText, table)) {
      ++reported;
      PlaceholderTable marked = table;
      marked.at(shadow.name).text = "\x01";
      std::string page = templateText;
      Generator::expandTemplate(marked, page, "p.html");
      const std::string shown = "\x01" + shadow.run.substr(shadow.name.size());
      EXPECT_NE(std::string::npos, page.find(shown))
          << shadow.name << " in " << shadow.run << ", in:\n"
          << templateText << "\ngives:\n"
          << page;
    }
  }
  EXPECT_GT(reported, 300);
}

TEST_F(FindingsReportTest, IndexKihagyIsNeitherUnsetNorUnused) {
  // The option list is read by expansion, never expanded: a template that
  // holds no form of it does not make its "+" line unused, and its dollar
  // form in a template without a "+" line is no unset placeholder.
  writeFile("p.cfg", "p.html\nK\nk.hu\n+IndexKihagy\n+cim C\n");
  LanguageTables tables;
  insertIfAbsent(tables[""], "", {"p.html", KindFileName, OriginFileName});
  insertIfAbsent(tables[""], "IndexKihagy", {"", KindAbsent, OriginConfigured});
  insertIfAbsent(tables[""], "cim", {"C", KindAbsent, OriginConfigured});
  report.variantBegins();
  report.setLine("", "IndexKihagy", 4);
  report.setLine("", "cim", 5);
  report.variantEnded("p.cfg", "p.htp", tables, {{"", "<p>x</p>\n"}});
  EXPECT_EQ("varnok: warning: p.cfg(5): +cim is set but p.htp does not use it\r\n", lines.str());

  lines.str("");
  LanguageTables discovered;
  insertIfAbsent(discovered[""], "", {"p.html", KindFileName, OriginFileName});
  insertIfAbsent(discovered[""], "IndexKihagy", {"", KindDollar, OriginDiscovered});
  insertIfAbsent(discovered[""], "nev", {"", KindDollar, OriginDiscovered});
  report.variantBegins();
  report.variantEnded("p.cfg", "p.htp", discovered, {{"", "$IndexKihagy $nev\n"}});
  EXPECT_EQ(
      "varnok: warning: p.htp(1): $nev is used but not set in p.cfg, so it is left out of the "
      "page\r\n",
      lines.str());
}
