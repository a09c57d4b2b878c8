#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"
#include "template/classification.h"

namespace {

TEST(ClassifyPlaceholderTest, KindOfEachForm) {
  struct Case {
    const char* templateText;
    const char* name;
    PlaceholderKind kind;
  };
  const Case cases[] = {
      {"", "a", KindAbsent},
      {"no placeholders here", "a", KindAbsent},
      {"$a", "a", KindDollar},
      {"x$ab", "a", KindDollar},  // the dollar form of a longer name
      {"$a", "A", KindAbsent},    // names keep their case
      {"<!-- $A -->", "a", KindAbsent},
      {"<!-- $a --> $a", "a", KindMarker},  // the marker beats the dollar form
      {"<!-- $ab -->", "a", KindDollar},    // the marker of ab is no marker of a
      {"<!--$a-->", "a", KindDollar},       // wrong spacing: no marker
      {"<!--  $a  -->", "a", KindDollar},
      {"<!-- $a_begin -->x<!-- $a_end -->", "a", KindBlock},
      {"<!-- $a_end -->x<!-- $a_begin -->", "a", KindBlock},  // order is not examined
      {"<!-- $a_begin --><!-- $a --><!-- $a_end -->", "a", KindBlockWithMarker},
      {"<!-- $a_end --><!-- $a --><!-- $a_begin -->", "a", KindBlockWithMarker},
      {"<!-- $a_begin -->", "a", KindDollar},  // a lone begin marker
      {"<!-- $a_end -->", "a", KindDollar},    // a lone end marker
      {"<!-- $a_begin --><!-- $a -->", "a", KindMarker},
      {"<!-- $a_BEGIN --><!-- $a_END -->", "a", KindDollar},  // the suffixes are lower case
      {"<!-- $a_begin--><!-- $a_end -->", "a", KindDollar},
      {"US$", "", KindDollar},  // the empty name needs only a "$"
      {"no dollar", "", KindAbsent},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.kind, Generator::classifyPlaceholder(c.templateText, c.name))
        << "template '" << c.templateText << "', name '" << c.name << "'";
  }
}

TEST(TemplateIndexTest, KindsOfNamesOfEveryLength) {
  // The index reads a name a word at a time and forms the names of its
  // block markers in a buffer of its own: names around a word's and the
  // buffer's sizes, and names that differ from a present one in one byte.
  for (std::size_t size = 1; size <= 140; ++size) {
    const std::string name(size, 'n');
    std::string other = name;
    other[size / 2] = 'o';
    const std::string shorter = name.substr(0, size - 1);
    const std::string text = "<!-- $" + name + "_begin -->x<!-- $" + name + "_end -->" + "<!-- $" +
                             other + " -->$" + other + "x";
    const TemplateIndex index(text);
    for (const std::string& probe : {name, other, shorter, name + "n", name + "_b"}) {
      EXPECT_EQ(classifyByPlainSearch(text, probe), index.kindOf(probe))
          << "name of " << probe.size() << " bytes in a text for " << size;
    }
  }
}

TEST(TemplateIndexTest, KindOfEachFormByLookups) {
  const char* const texts[] = {
      "$a x$ab <!-- $a --> <!-- $ab -->",
      "<!-- $a_begin -->x<!-- $a_end -->",
      "<!-- $a_end --><!-- $a --><!-- $a_begin -->",
      "<!-- $a_begin --><!-- $a -->",
      "$a_begin $a_end <!-- $a -->",  // block markers only in dollar form
      "<!--$a_begin--><!-- $a_end -->",
      "US$ <!-- $ -->",
      "",
      // A run that comes again is compared with the last run of its first
      // byte: again in marker context, a longer or a shorter run, at the end.
      "$a <!-- $a -->",
      "$ab $a $ab",
      "$abc$ab",
      "$ab $a",
      "<!-- $a_begin -->$a_begin $a_end <!-- $a_end -->",
      "$a_end <!-- $a_begin --> <!-- $a_end -->",
  };
  for (const std::string text : texts) {
    // The index views the text it was made from.
    const TemplateIndex index(text);
    for (const char* name : {"", "a", "ab", "a_begin", "a_end", "b", "a-b", "a b"}) {
      EXPECT_EQ(classifyByPlainSearch(text, name), index.kindOf(name))
          << "template '" << text << "', name '" << name << "'";
    }
  }
}

TEST(TemplateIndexTest, RunsViewWhereTheyFirstStand) {
  const std::string text = "$ab $a $ab <!-- $a --> $abc $ab $ US$";
  const TemplateIndex index(text);
  std::vector<std::string> runs;
  std::vector<std::size_t> dollars;
  for (const std::string_view run : index.runs()) {
    runs.emplace_back(run);
    dollars.push_back(index.firstDollarOf(run));
  }
  EXPECT_EQ((std::vector<std::string>{"", "a", "ab", "abc"}), runs);
  EXPECT_EQ((std::vector<std::size_t>{32, 4, 0, 23}), dollars);
}

TEST(CollectDollarNamesTest, NamesAfterDollars) {
  struct Case {
    const char* templateText;
    NameSet names;
  };
  const Case cases[] = {
      {"$a$b", {"a", "b"}},
      {"$$a", {"a"}},
      {"$a\n$a", {"a"}},
      {"x$", {}},
      {"$-x", {}},
      {"$.", {}},
      {"$(", {}},
      {"no dollar", {}},
      {"$a-b", {"a"}},
      {"$caf\xe9", {"caf"}},  // bytes of 0x80 and above end a name
      {"Price: US$100", {"100"}},
      {"<!-- $menu_begin -->x<!-- $menu_end -->", {"menu"}},
      {"<!-- $menu_begin -->x<!-- $menu --><!-- $menu_end -->", {"menu"}},
      // The removed texts may stand anywhere; what remains must occur itself.
      {"$x_endpoint", {}},
      {"$x_endpoint $xpoint", {"xpoint"}},
      {"$a_end_b", {}},
      {"$a_end_b $a_b", {"a_b"}},
      // "_begin" goes before "_end": a_be_endgin becomes a_begin, not a.
      {"$a_be_endgin $a_begin", {"a", "a_begin"}},
      // One pass each: removing "_begin" from a_b_beginegin forms a_begin, which stays.
      {"$a_b_beginegin $a_begin", {"a", "a_begin"}},
      {"$_begin", {""}},
      {"$_end", {""}},
  };
  for (const Case& c : cases) {
    NameSet names;
    Generator::collectDollarNames(c.templateText, names);
    EXPECT_EQ(c.names, names) << "template '" << c.templateText << "'";
    // An index made ahead keeps the same names, which outlive the index's
    // move into place.
    const std::string text = c.templateText;
    auto made = std::make_unique<TemplateIndex>(text);
    made->keepCollectedNames();
    const std::unique_ptr<TemplateIndex> index = std::move(made);
    ASSERT_NE(nullptr, index->keptNames());
    const NameSet kept(index->keptNames()->begin(), index->keptNames()->end());
    EXPECT_EQ(c.names, kept) << "template '" << c.templateText << "'";
  }
}

TEST(CollectDollarNamesTest, OnlyAddsToTheSet) {
  NameSet names = {"kept"};
  Generator::collectDollarNames("$a", names);
  EXPECT_EQ((NameSet{"a", "kept"}), names);
}

PlaceholderValue discovered(PlaceholderKind kind) {
  return PlaceholderValue("", kind, OriginDiscovered);
}

TEST(AddDiscoveredPlaceholdersTest, EachTableFromItsOwnTemplate) {
  const PlaceholderValue fileName("index.html", KindFileName, OriginFileName);
  LanguageTables tables = {{"", {{"", fileName}}}, {"eng", {{"", fileName}}}};
  const TemplateTexts templates = {{"", "$a\n"}, {"eng", "<!-- $b_begin -->x<!-- $b_end -->\n"}};
  Generator::addDiscoveredPlaceholders(tables, templates);
  const LanguageTables expected = {
      {"", {{"", fileName}, {"a", discovered(KindDollar)}}},
      {"eng", {{"", fileName}, {"b", discovered(KindBlock)}}},
  };
  EXPECT_EQ(expected, tables);
}

TEST(AddDiscoveredPlaceholdersTest, NamesKeptByTheIndexAreTheNamesDiscovered) {
  const PlaceholderValue fileName("index.html", KindFileName, OriginFileName);
  const TemplateTexts templates = {{"", "$a $z_endx <!-- $b_begin -->x<!-- $b_end -->\n"}};
  LanguageTables plain = {{"", {{"", fileName}, {"m", discovered(KindDollar)}}}};
  LanguageTables ahead = plain;
  Generator::addDiscoveredPlaceholders(plain, templates);
  TemplateIndexes indexes;
  indexes[""] = std::make_shared<TemplateIndex>(templates.at("").str());
  indexes[""]->keepCollectedNames();
  Generator::addDiscoveredPlaceholders(ahead, templates, &indexes);
  EXPECT_EQ(plain, ahead);
  EXPECT_EQ(4u, ahead.at("").size());
}

TEST(AddDiscoveredPlaceholdersTest, ExistingEntriesStayAsTheyAre) {
  const PlaceholderTable configured = {
      {"", PlaceholderValue("index.html", KindFileName, OriginFileName)},
      {"KONYVTARNEV", PlaceholderValue("Konyvtar", KindDollar, OriginConfigured)},
      {"menu", PlaceholderValue("+ value", KindDollar, OriginConfigured)},
  };
  LanguageTables tables = {{"", configured}};
  // $_begin collects the empty name, which finds the file-name entry.
  const TemplateTexts templates = {
      {"", "$KONYVTARNEV $_begin <!-- $menu_begin -->m<!-- $menu_end --> <!-- $title -->\n"}};
  Generator::addDiscoveredPlaceholders(tables, templates);
  PlaceholderTable expected = configured;
  expected.emplace("title", discovered(KindMarker));
  EXPECT_EQ((LanguageTables{{"", expected}}), tables);
}

TEST(AddDiscoveredPlaceholdersTest, NothingToDiscover) {
  const PlaceholderTable table = {{"", PlaceholderValue("p", KindFileName, OriginFileName)}};
  LanguageTables tables = {{"", table}, {"eng", table}};
  // An empty template (missing, with missing files allowed), and a language
  // that has no template at all.
  Generator::addDiscoveredPlaceholders(tables, {{"", ""}});
  EXPECT_EQ((LanguageTables{{"", table}, {"eng", table}}), tables);
}

}  // namespace

TEST(RunBytesTest, EveryByteCountsAtEveryLength) {
  // Runs are hashed and compared a word at a time, in words that may
  // overlap: a change of any one byte, at any length around the word sizes,
  // changes the hash and the comparison.
  for (std::size_t size = 0; size <= 40; ++size) {
    const std::string base(size, 'a');
    EXPECT_TRUE(run_bytes::sameBytes(base.data(), std::string(base).data(), size));
    EXPECT_NE(run_bytes::hashOf(base), run_bytes::hashOf(base + "a")) << size;
    for (std::size_t at = 0; at < size; ++at) {
      std::string variant = base;
      variant[at] = 'b';
      EXPECT_FALSE(run_bytes::sameBytes(base.data(), variant.data(), size)) << size << " " << at;
      EXPECT_NE(run_bytes::hashOf(base), run_bytes::hashOf(variant)) << size << " " << at;
    }
  }
}

TEST(DistinctRunsTest, RunsThatDifferInOneByteStayApart) {
  // Runs are compared and hashed a word at a time: two runs of one length
  // that differ in any one byte, at any length around the word sizes, are
  // two runs.
  for (std::size_t size = 0; size <= 40; ++size) {
    const std::string base(size, 'a');
    DistinctRuns set;
    EXPECT_TRUE(set.insert(base));
    std::vector<std::string> variants;
    for (std::size_t at = 0; at < size; ++at) {
      std::string variant = base;
      variant[at] = 'b';
      variants.push_back(variant);
    }
    for (const std::string& variant : variants) EXPECT_TRUE(set.insert(variant)) << variant;
    for (const std::string& variant : variants) EXPECT_TRUE(set.contains(variant)) << variant;
    EXPECT_TRUE(set.contains(base));
    EXPECT_FALSE(set.contains(base + "a"));
    if (size > 0) {
      EXPECT_FALSE(set.contains(base.substr(1)));
    }
  }
}

TEST(DistinctRunsTest, GrowsPastItsReservationAndKeepsEveryRun) {
  // Reserved for a few runs, filled with thousands: every growth must keep
  // what the set held, and a run that only shares a prefix or a hash bucket
  // with another stays apart.
  std::vector<std::string> runs;
  for (int i = 0; i < 5000; ++i) runs.push_back("n" + std::to_string(i));
  DistinctRuns set;
  set.reserveFor(2);
  for (const std::string& run : runs) EXPECT_TRUE(set.insert(run)) << run;
  for (const std::string& run : runs) {
    EXPECT_TRUE(set.contains(run)) << run;
    EXPECT_FALSE(set.insert(run)) << run;
  }
  EXPECT_FALSE(set.contains("n5000"));
  EXPECT_FALSE(set.contains("n"));
  EXPECT_FALSE(set.contains("n49999"));
  EXPECT_TRUE(set.insert(""));
  EXPECT_TRUE(set.contains(""));
  // A run bears the marks of all its insertions.
  DistinctRuns marked;
  EXPECT_TRUE(marked.insert("m", 1));
  EXPECT_FALSE(marked.insert("m", 4));
  EXPECT_FALSE(marked.insert("m"));
  EXPECT_TRUE(marked.insert("plain"));
  uint8_t marks = 9;
  EXPECT_TRUE(marked.contains("m", marks));
  EXPECT_EQ(5, marks);
  EXPECT_TRUE(marked.contains("plain", marks));
  EXPECT_EQ(0, marks);
  marks = 9;
  EXPECT_FALSE(marked.contains("absent", marks));
  EXPECT_EQ(0, marks);
  std::map<std::string, int> visited;
  marked.forEach(
      [&](std::string_view run, uint8_t bits) { visited[std::string(run)] += bits + 1; });
  EXPECT_EQ((std::map<std::string, int>{{"m", 6}, {"plain", 1}}), visited);
  // An empty set answers without slots.
  EXPECT_FALSE(DistinctRuns().contains("n1"));
}
