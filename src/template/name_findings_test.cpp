#include "template/name_findings.h"

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "generator.h"
#include "template/classification.h"
#include "text/string_utils.h"

namespace {

PlaceholderValue value(PlaceholderKind kind, PlaceholderOrigin origin = OriginConfigured,
                       const std::string& text = "") {
  return PlaceholderValue(text, kind, origin);
}

std::string shadowsOf(const std::string& text, const PlaceholderTable& table) {
  std::string found;
  for (const PrefixShadow& shadow : findPrefixShadows(TemplateIndex(text), table)) {
    found += shadow.name + "@" + std::to_string(shadow.position) + ":" + shadow.run + ";";
  }
  return found;
}

}  // namespace

TEST(NameFindings, PrefixShadows) {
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

TEST(NameFindings, APrefixShadowReportedShowsInThePage) {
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
    for (const PrefixShadow& shadow : findPrefixShadows(TemplateIndex(templateText), table)) {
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
TEST(NameFindings, UnsetNamesInTextOrder) {
  const std::string text =
      "$set $ab $b.\n<!-- $c_begin -->x<!-- $c_end --> $IndexKihagy $off\n"
      "<!-- $ENG_nyelv --> <!-- $ger_nyelv --> $ab";
  const PlaceholderTable table{
      {"", value(KindFileName, OriginFileName, "p.html")},
      {"IndexKihagy", value(KindDollar, OriginDiscovered)},
      {"a", value(KindDollar, OriginDiscovered)},
      {"ab", value(KindDollar, OriginDiscovered)},
      {"b", value(KindDollar, OriginDiscovered)},
      {"c", value(KindBlock, OriginDiscovered)},
      {"gone", value(KindDollar, OriginDiscovered)},  // no form here: last
      {"off", value(KindDollar, OriginDiscovered)},
      {"set", value(KindDollar)},
      {"ENG_nyelv", value(KindMarker, OriginDiscovered)},
      {"ger_nyelv", value(KindMarker, OriginDiscovered)},
  };
  std::string found;
  for (const UnsetName& unset : unsetNames(TemplateIndex(text), table, {"off"}, {"eng"})) {
    found += unset.name + "@" +
             (unset.position == std::string::npos ? "-" : std::to_string(unset.position)) + ";";
  }
  // A name and a longer one at one place come in key order; the names
  // switched off, the option list and the entry of a stale language are left
  // out.
  EXPECT_EQ("a@5;ab@5;b@9;c@" + std::to_string(text.find("$c_begin")) + ";ger_nyelv@" +
                std::to_string(text.find("$ger_nyelv")) + ";gone@-;",
            found);
}

TEST(NameFindings, UnusedSetNamesInFileOrder) {
  const TemplateTexts templates{{"", "$a <!-- $m -->\n"}, {"eng", "$b\n"}};
  TemplateIndexes indexes;
  for (const auto& [code, text] : templates) indexes[code] = std::make_unique<TemplateIndex>(text);
  EntrySources sources;
  sources.lines[""]["a"] = {4, "+a x"};
  sources.lines[""]["m"] = {8, "+m m.txt"};
  sources.lines[""]["z"] = {7, "+z"};
  sources.lines[""]["IndexKihagy"] = {5, "+IndexKihagy x"};
  sources.lines["eng"]["a"] = {6, "+a y"};
  sources.lines["eng"]["b"] = {9, "+b"};
  sources.lines["eng"]["y"] = {3, "+y"};
  std::string found;
  for (const UnusedName& unused : unusedSetNames(sources, indexes)) {
    found += unused.code + ":" + unused.name + "@" + std::to_string(unused.line) + ";";
  }
  EXPECT_EQ("eng:y@3;eng:a@6;:z@7;", found);
}

namespace {

// The unfilled language entries of a variant of `templates` whose languages
// `pages` have tables (by default every language of `templates`), the tables
// holding the entries `given` and then the language entries `entries` as the
// reader merges them: each with the kind its own language's template gives
// it, where the table lacks the name.
std::string unfilledOf(const TemplateTexts& templates, const std::vector<std::string>& entries,
                       const std::vector<std::string>& pages = {}, LanguageTables given = {}) {
  TemplateIndexes indexes;
  for (const auto& [code, text] : templates) indexes[code] = std::make_unique<TemplateIndex>(text);
  LanguageTables& tables = given;
  if (pages.empty()) {
    for (const auto& entry : templates) tables[entry.first];
  }
  for (const std::string& code : pages) tables[code];
  for (auto& entry : tables) {
    for (const std::string& name : entries) {
      std::string own = name.substr(0, 3);
      toLowerCase(own);
      insertIfAbsent(entry.second, name, value(indexes.at(own)->kindOf(name)));
    }
  }
  std::string found;
  for (const UnfilledLanguageEntry& entry : unfilledLanguageEntries(tables, indexes)) {
    found += entry.code + ":" + entry.name + ";";
  }
  return found;
}

const char kEngBlock[] = "<!-- $eng_nyelv_begin -->angol<!-- $eng_nyelv_end -->\n";
const char kGerBlock[] = "<!-- $ger_nyelv_begin -->nemet<!-- $ger_nyelv_end -->\n";

}  // namespace

TEST(NameFindings, UnfilledLanguageEntries) {
  // A menu whose pages write their own language as plain text: each entry
  // is absent from its own template, and so from every page.
  EXPECT_EQ("eng:eng_nyelv;ger:ger_nyelv;",
            unfilledOf({{"", std::string(kEngBlock) + kGerBlock},
                        {"eng", std::string("English\n") + kGerBlock},
                        {"ger", std::string(kEngBlock) + "Deutsch\n"}},
                       {"ger_nyelv", "eng_nyelv"}));
  // Written as a block in its own template too, the entry is filled.
  EXPECT_EQ("", unfilledOf({{"", kEngBlock}, {"eng", kEngBlock}}, {"eng_nyelv"}));
  // A form in no other template, or only in the template of a language
  // without a page: no page keeps its markers.
  EXPECT_EQ("", unfilledOf({{"", "<p>x</p>\n"}, {"eng", "English\n"}}, {"eng_nyelv"}));
  EXPECT_EQ("", unfilledOf({{"", "<p>x</p>\n"}, {"eng", "English\n"}, {"ger", kEngBlock}},
                           {"eng_nyelv"}, {"", "eng"}));
  // The language itself needs no page of its own.
  EXPECT_EQ("eng:eng_nyelv;",
            unfilledOf({{"", kEngBlock}, {"eng", "English\n"}}, {"eng_nyelv"}, {""}));
  // Any form counts, the dollar form too; the code as the Language line
  // wrote it names the entry, its folded form the language.
  EXPECT_EQ("eng:ENG_nyelv;",
            unfilledOf({{"", "$ENG_nyelv\n"}, {"eng", "English\n"}}, {"ENG_nyelv"}));
}

TEST(NameFindings, AnEntryOfAPlusLineIsNoUnfilledLanguageEntry) {
  // The base section's "+eng_nyelv" takes its kind from the base template,
  // which holds the block: the base page is filled, and eng's page holds no
  // form of the language entry.
  LanguageTables plusLine;
  insertIfAbsent(plusLine[""], "eng_nyelv", value(KindBlock));
  EXPECT_EQ("", unfilledOf({{"", kEngBlock}, {"eng", "English\n"}}, {"eng_nyelv"}, {"eng"},
                           std::move(plusLine)));
  // A name that only looks like a language entry is never one, whatever its
  // kind.
  LanguageTables other;
  insertIfAbsent(other[""], "eng_nyelvek", value(KindAbsent));
  insertIfAbsent(other[""], "en_nyelv", value(KindAbsent));
  EXPECT_EQ(
      "", unfilledOf({{"", "$eng_nyelvek $en_nyelv\n"}, {"eng", "x\n"}}, {}, {}, std::move(other)));
}
TEST(NameFindings, AMissingTextFillsAMarkerOfThePageWhereBothKindsAgree) {
  // An index reads the text it indexes, which must outlive it.
  const std::string texts[] = {"<!-- $a -->\n", "<!-- $a_begin --><!-- $a --><!-- $a_end -->\n",
                               "<!-- $a_begin -->x<!-- $a_end -->\n", "$a\n", "<p></p>\n"};
  const TemplateIndex marker(texts[0]);
  const TemplateIndex blockWithMarker(texts[1]);
  const TemplateIndex block(texts[2]);
  const TemplateIndex dollar(texts[3]);
  const TemplateIndex absent(texts[4]);
  EXPECT_TRUE(fillsMarkerOfPage(marker, "a", KindMarker));
  EXPECT_TRUE(fillsMarkerOfPage(blockWithMarker, "a", KindBlockWithMarker));
  // The kind of a language entry comes from its own template: where this
  // page's template gives another, its text fills no marker here.
  EXPECT_FALSE(fillsMarkerOfPage(blockWithMarker, "a", KindMarker));
  EXPECT_FALSE(fillsMarkerOfPage(marker, "a", KindBlockWithMarker));
  EXPECT_FALSE(fillsMarkerOfPage(absent, "a", KindMarker));
  EXPECT_FALSE(fillsMarkerOfPage(dollar, "a", KindMarker));
  // Kinds without a marker lose nothing: a block keeps its content, and an
  // entry of no form, or of the dollar form, reads no text into the page.
  EXPECT_FALSE(fillsMarkerOfPage(block, "a", KindBlock));
  EXPECT_FALSE(fillsMarkerOfPage(absent, "a", KindAbsent));
  EXPECT_FALSE(fillsMarkerOfPage(dollar, "a", KindDollar));
}
