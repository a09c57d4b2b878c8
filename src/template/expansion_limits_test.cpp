// The real limits of expansion: 10,000 block replacements on a page, the
// page size, and a nesting at the depth limit that must not need a deep call
// stack.
#include <gtest/gtest.h>

#include <pthread.h>

#include <cstdio>
#include <functional>
#include <string>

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

}  // namespace
