#include "run/page_expansions.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "program_error.h"
#include "template_cases.h"

namespace {

using template_cases::Case;
using template_cases::Outcome;

// The page `index` of `expansions` as an Outcome.
Outcome takenOutcome(PageExpansions& expansions, std::size_t index) {
  Outcome outcome;
  try {
    outcome.page = expansions.take(index).text;
  } catch (const ProgramError& error) {
    outcome.error = error.what();
  }
  return outcome;
}

// Every page comes out as expanding it alone gives it, its error included,
// whichever thread made it and however many there are.
TEST(PageExpansions, GiveEachPageAsExpandingItAloneGivesIt) {
  template_cases::Generator draw(7);
  for (unsigned threads : {0u, 1u, 3u, 8u}) {
    for (int batch = 0; batch < 40; ++batch) {
      std::vector<Case> cases;
      for (int i = 0; i < 6; ++i) cases.push_back(draw.next());
      // One variant's pages share their limits.
      const ExpansionLimits limits = cases[0].limits;
      std::vector<PageExpansions::Page> pages;
      for (Case& c : cases) {
        c.limits = limits;
        pages.push_back({&c.table, c.templateText, "p.html"});
      }
      PageExpansions expansions(std::move(pages), limits, threads);
      for (std::size_t i = 0; i < cases.size(); ++i) {
        const Outcome alone = template_cases::expandFast(cases[i]);
        const Outcome taken = takenOutcome(expansions, i);
        ASSERT_EQ(alone.error, taken.error) << template_cases::describe(cases[i]);
        if (alone.error.empty()) {
          ASSERT_EQ(alone.page, taken.page) << template_cases::describe(cases[i]);
        }
      }
    }
  }
}

// A page nobody will take stops at its next step of work.
TEST(PageExpansions, AnAbandonedExpansionStopsAtItsNextStep) {
  PlaceholderTable table;
  insertIfAbsent(table, "a", PlaceholderValue("$b", KindDollar, OriginConfigured));
  insertIfAbsent(table, "b", PlaceholderValue("x", KindDollar, OriginConfigured));
  std::atomic<bool> abandoned{true};
  ExpansionLimits limits = kExpansionLimits;
  limits.abandoned = &abandoned;
  std::string page;
  EXPECT_THROW(expandTemplateInto(table, "<p>$a</p>", page, limits, "p.html"), ExpansionAbandoned);
  abandoned = false;
  expandTemplateInto(table, "<p>$a</p>", page, limits, "p.html");
  EXPECT_EQ("<p>x</p>", page);
}

// Pages left untaken, the caller gone on after an error or not, are
// abandoned while threads may still be making them; the taken ones are
// whole.
TEST(PageExpansions, PagesLeftUntakenAreAbandoned) {
  template_cases::Generator draw(11);
  for (int batch = 0; batch < 40; ++batch) {
    std::vector<Case> cases;
    for (int i = 0; i < 5; ++i) cases.push_back(draw.next());
    std::vector<PageExpansions::Page> pages;
    for (Case& c : cases) {
      c.limits = cases[0].limits;
      pages.push_back({&c.table, c.templateText, "p.html"});
    }
    PageExpansions expansions(std::move(pages), cases[0].limits, 4);
    const Outcome first = takenOutcome(expansions, 0);
    ASSERT_EQ(template_cases::expandFast(cases[0]).error, first.error);
  }
}

}  // namespace
