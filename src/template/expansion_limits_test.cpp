// The real limits of expansion: 10,000 block replacements on a page, the
// page size, and a nesting at the depth limit that must not need a deep call
// stack.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "generator.h"
#include "template/expansion.h"
#include "template/expansion_reference.h"
#include "test_helpers.h"

namespace {

std::string blockName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "n%05d", i);
  return name;
}

// `count` blocks of distinct names, each inside the one before, all kept.
void nestedBlocks(int count, PlaceholderTable& table, std::string& templateText) {
  std::string opening, closing;
  for (int i = 1; i <= count; ++i) {
    const std::string name = blockName(i);
    insertIfAbsent(table, name, PlaceholderValue("", KindBlock, OriginConfigured));
    opening += "<!-- $" + name + "_begin -->x";
    closing = "<!-- $" + name + "_end -->" + closing;
  }
  templateText = opening + closing;
}

// Runs `body` on a thread of its own with a stack of `bytes`.
void runWithStack(std::size_t bytes, const std::function<void()>& body) {
  pthread_attr_t attributes;
  ASSERT_EQ(0, pthread_attr_init(&attributes));
  ASSERT_EQ(0, pthread_attr_setstacksize(&attributes, bytes));
  pthread_t thread;
  auto run = [](void* argument) -> void* {
    (*static_cast<const std::function<void()>*>(argument))();
    return nullptr;
  };
  ASSERT_EQ(0,
            pthread_create(&thread, &attributes, run, const_cast<std::function<void()>*>(&body)));
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST(ExpansionLimits, TenThousandBlockReplacementsOnOnePageAreTheLimit) {
  PlaceholderTable table;
  std::string templateText;
  nestedBlocks(9999, table, templateText);
  // Every replacement deepens the nesting, so the depth of 10,000 passes is
  // reached by the 10,000th block, on a 1 MB stack.
  std::string page = templateText;
  std::string error;
  runWithStack(1 << 20, [&] {
    error = errorOf([&] { Generator::expandTemplate(table, page, "www/p.html"); });
  });
  EXPECT_EQ("<no error>", error);
  EXPECT_EQ(std::string(9999, 'x'), page);

  nestedBlocks(10000, table, templateText);
  page = templateText;
  runWithStack(1 << 20, [&] {
    error = errorOf([&] { Generator::expandTemplate(table, page, "www/p.html"); });
  });
  EXPECT_EQ("tul mely beagyazas: n10000", error);
}

TEST(ExpansionLimits, ABlockThatReCreatesItselfStopsAtTheDepthLimit) {
  // A text of 1 KB that holds its own block again.
  const std::string block = "<!-- $hirek_begin --><!-- $hirek --><!-- $hirek_end -->";
  const std::string text = std::string(1000, 'h') + block;
  PlaceholderTable table;
  insertIfAbsent(table, "hirek", PlaceholderValue(text, KindBlockWithMarker, OriginConfigured));
  // Each pass adds 1 KB: the literal version would take minutes here.
  std::string page = block;
  EXPECT_EQ("tul mely beagyazas: hirek",
            errorOf([&] { Generator::expandTemplate(table, page, "www/p.html"); }));
}

TEST(ExpansionLimits, APageThatWouldGrowPastItsLimitNamesThePage) {
  // A marker whose text holds the marker twice and another block doubles
  // the page at every nested pass.
  PlaceholderTable table;
  insertIfAbsent(table, "m",
                 PlaceholderValue("<!-- $m --><!-- $m --><!-- $x_begin --><!-- $x_end -->\n",
                                  KindMarker, OriginConfigured));
  insertIfAbsent(table, "x", PlaceholderValue("", KindBlock, OriginConfigured));
  const ExpansionLimits limits{kExpansionLimits.depth, kExpansionLimits.blockReplacements, 1 << 20};
  std::string fast = "<!-- $m -->", literal = fast;
  EXPECT_EQ("tul nagy lap: www/eng/p.html",
            errorOf([&] { expandTemplateWithin(table, fast, limits, "www/eng/p.html"); }));
  EXPECT_EQ("tul nagy lap: www/eng/p.html",
            errorOf([&] { expandTemplateReference(table, literal, limits, "www/eng/p.html"); }));

  // A template already past the real limit fails before any work.
  std::string large(static_cast<std::size_t>(kExpansionLimits.pageBytes) + 1, 'a');
  EXPECT_EQ("tul nagy lap: www/p.html",
            errorOf([&] { Generator::expandTemplate(PlaceholderTable(), large, "www/p.html"); }));
  // One exactly at the limit is a page.
  large.pop_back();
  Generator::expandTemplate(PlaceholderTable(), large, "www/p.html");
  EXPECT_EQ(static_cast<std::size_t>(kExpansionLimits.pageBytes), large.size());
}

TEST(ExpansionLimits, TheWorkOfEachStepIsCountedAlikeByBothEngines) {
  // Each case's work exactly: the bound at it is a page, one below it the
  // error, in the fast engine and in the reference alike.
  struct Case {
    const char* what;
    PlaceholderTable table;
    std::string templateText;
    int64_t work;
    int64_t flatDollarForms = kExpansionLimits.flatDollarForms;
  };
  auto entry = [](PlaceholderTable& table, const std::string& name, const std::string& text,
                  PlaceholderKind kind, PlaceholderOrigin origin = OriginConfigured) {
    insertIfAbsent(table, name, PlaceholderValue(text, kind, origin));
  };
  std::vector<Case> cases;
  {
    Case c{"two dollar forms, a text of 2 bytes", {}, "$a-$a", 2 * (2 + 64)};
    entry(c.table, "a", "xy", KindDollar);
    cases.push_back(c);
  }
  {
    Case c{"a marker whose text ends at its zero byte", {}, "<!-- $m -->", 1 * (1 + 64)};
    entry(c.table, "m", std::string("z\0zz", 4), KindMarker);
    cases.push_back(c);
  }
  {
    Case c{"a kept block whose marker takes 3 bytes, then a sweep of its nested pass",
           {},
           "<!-- $b_begin -->[<!-- $b -->]<!-- $b_end -->$d",
           (3 + 64) + (0 + 64)};
    entry(c.table, "b", "XYZ", KindBlockWithMarker);
    entry(c.table, "d", "", KindDollar);
    cases.push_back(c);
  }
  {
    Case c{"a removed block and a kept one without a marker, filtered",
           {},
           "<!-- $r_begin -->x<!-- $r_end --><!-- $k_begin -->k\n<!-- $k_end -->",
           64 + 64};
    entry(c.table, "r", "", KindBlock, OriginDiscovered);
    entry(c.table, "k", "", KindBlock);
    entry(c.table, "IndexKihagy", "v", KindDollar);
    cases.push_back(c);
  }
  {
    // The page has more "$" than the limit from the start: every turn adds
    // the page's 5 bytes first.
    Case c{"a page past the limit of \"$\" from its start", {}, "$a-$a", 5 + 2 * (2 + 64), 1};
    entry(c.table, "a", "xy", KindDollar);
    cases.push_back(c);
  }
  {
    // The sweep of a leaves two "$", past the limit of one: the turn of b
    // adds the page's 4 bytes, a's turn nothing.
    Case c{"a sweep that passes the limit of \"$\"", {}, "$a", (4 + 64) + 4 + 2 * (0 + 64), 1};
    entry(c.table, "a", "$b$b", KindDollar);
    entry(c.table, "b", "", KindDollar);
    cases.push_back(c);
  }
  for (const Case& c : cases) {
    for (const int64_t bound : {c.work, c.work - 1}) {
      ExpansionLimits limits = kExpansionLimits;
      limits.work = bound;
      limits.flatDollarForms = c.flatDollarForms;
      std::string fast = c.templateText, literal = c.templateText;
      const std::string expected = bound == c.work ? "<no error>" : "tul nagy lap: www/p.html";
      EXPECT_EQ(expected,
                errorOf([&] { expandTemplateWithin(c.table, fast, limits, "www/p.html"); }))
          << c.what << ", bound " << bound;
      EXPECT_EQ(expected,
                errorOf([&] { expandTemplateReference(c.table, literal, limits, "www/p.html"); }))
          << c.what << ", bound " << bound << " (reference)";
    }
  }
}

TEST(ExpansionLimits, ThePageSizeLimitIs64MiB) {
  EXPECT_EQ(int64_t{67108864}, kExpansionLimits.pageBytes);
  EXPECT_EQ(int64_t{1} << 30, kExpansionLimits.work);
  EXPECT_EQ(int64_t{1} << 19, kExpansionLimits.flatDollarForms);
}

TEST(ExpansionLimits, APageGoneOnAsOneStringCountsItsSearches) {
  // Every nested pass puts the kept block in again at each of the ten forms
  // and removes one: the page grows by the value ten times a pass, with
  // four "$" each time. Past the limit of "$" it goes on as one string,
  // where every turn adds the page's bytes to the work, and the work bound
  // ends it long before the nesting limit, in the fast engine and in the
  // reference alike. Its replacements alone stay far below the bound: where
  // the page never goes on as one string, the nesting limit ends it. The
  // limits are the real ones scaled down, so that the reference ends soon.
  PlaceholderTable table;
  insertIfAbsent(table, "_x",
                 PlaceholderValue("$<!-- $eng_nyelv_begin -->$$_x<$ $<!-- $eng_nyelv_end -->",
                                  KindDollar, OriginConfigured));
  insertIfAbsent(table, "eng_nyelv", PlaceholderValue("", KindBlock, OriginConfigured));
  std::string templateText = "<!-- $eng_nyelv_begin --><!-- $eng_nyelv_end -->";
  for (int i = 0; i < 10; ++i) templateText += "$_x";
  ExpansionLimits limits = kExpansionLimits;
  limits.depth = 3000;
  limits.work = int64_t{1} << 24;
  limits.flatDollarForms = int64_t{1} << 12;
  std::string fast = templateText, literal = templateText;
  EXPECT_EQ("tul nagy lap: www/m",
            errorOf([&] { expandTemplateWithin(table, fast, limits, "www/m"); }));
  EXPECT_EQ("tul nagy lap: www/m",
            errorOf([&] { expandTemplateReference(table, literal, limits, "www/m"); }));
  limits.flatDollarForms = int64_t{1} << 40;
  fast = templateText;
  EXPECT_EQ("tul mely beagyazas: eng_nyelv",
            errorOf([&] { expandTemplateWithin(table, fast, limits, "www/m"); }));
}

}  // namespace
