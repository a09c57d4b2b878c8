// The fast expansion, classification and discovery against their literal
// references: named cases for the shortcuts that break equality, then
// deterministic random cases drawn to hit them.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "generator.h"
#include "template/classification.h"
#include "template/classification_reference.h"
#include "template/expansion.h"
#include "template/expansion_reference.h"
#include "template_cases.h"

namespace {

using template_cases::Outcome;

// Single letters keep each trap's table to a line or two. BM and B differ in whether the block has
// a marker of its own to fill: with BM the value replaces the marker inside the kept block, while
// rows with B leave the value empty and keep only the block's content.
const PlaceholderKind D = KindDollar, M = KindMarker, BM = KindBlockWithMarker, B = KindBlock;
const PlaceholderOrigin C = OriginConfigured;

// One row of the trap table. The label names a simplification that would give a wrong page, and
// the page is the right result written out by hand, so both engines are held to it and not just to
// each other.
struct Trap {
  const char* shortcut;
  PlaceholderTable table;
  std::string templateText;
  std::string page;
};

// The order in which a row lists its entries does not set the order of work: the engine numbers
// them by iterating the finished table. A row that depends on one entry acting before another must
// therefore get that from the names.
PlaceholderTable tableOf(std::vector<std::pair<std::string, PlaceholderValue>> entries) {
  PlaceholderTable table;
  for (auto& [name, value] : entries) insertIfAbsent(table, name, value);
  return table;
}

// The origin decides what happens to a block. A configured one keeps its content even when its
// text is empty, as the rows with an empty B show; a discovered one goes together with its
// content, so the row that removes "z" between its block markers passes OriginDiscovered.
PlaceholderValue v(const std::string& text, PlaceholderKind kind, PlaceholderOrigin origin = C) {
  return PlaceholderValue(text, kind, origin);
}

// Expected pages hold line feeds and a zero byte, so pages are compared and printed in escaped
// form.
std::string shown(const std::string& bytes) {
  return template_cases::escaped(bytes);
}

TEST(ExpansionTraps, EachShortcutGivesTheLiteralPage) {
  // The length is given because a string built from the bare literal would stop at the zero byte.
  // As a dollar replacement this value yields only "x", since replacements are read up to the
  // first zero byte; as a block marker's text it yields all three bytes.
  const std::string zero("x\0y", 3);
  // Three rows traced. In "$ab" the entry a goes first and takes "$a", leaving "Xb", so ab finds
  // nothing. In "$x$ab" the empty a removes "$a", which joins the rest into "$xb", a form that did
  // not exist when the page was first cut. In "<!-- $b$a -->" the "$b" is no marker until a is
  // removed and the closing text stands right after it.
  const std::vector<Trap> traps = {
      {"dollar form only where the run equals the name",
       tableOf({{"a", v("X", D)}, {"ab", v("Y", D)}}), "$ab", "Xb"},
      {"replace until none is left", tableOf({{"a", v("[$a]", D)}}), "$a", "[$a]"},
      {"index each $ once, never update runs after an edit",
       tableOf({{"a", v("", D)}, {"xb", v("Q", D)}}), "$x$ab", "Q"},
      {"re-check marker context only for new tokens", tableOf({{"a", v("", D)}, {"b", v("B", M)}}),
       "<!-- $b$a -->", "B"},
      {"decide the active entries at the start of a pass",
       tableOf({{"a", v("$b", D)}, {"b", v("B", D)}}), "$a", "B"},
      {"shorten line feeds once, at the very end",
       tableOf({{"IndexKihagy", v("", D)},
                {"a", v("", B)},
                {"b", v("", B)},
                {"c", v("<!-- $b_begin -->x\n\n\n\n<!-- $b_end -->y", D)}}),
       "<!-- $a_begin --><!-- $a_end -->$c", "x\ny"},
      {"look for three line feeds only inside inserted text", tableOf({{"a", v("", D)}}),
       "\n\n$a\n", "\n\n"},
      {"search the end marker after the begin marker", tableOf({{"a", v("", B)}}),
       "<!-- $a_end -->1<!-- $a_begin -->2<!-- $a_end -->",
       "<!-- $a_end -->1<!-- $a_begin -->2<!-- $a_end -->"},
      {"fill every marker of the kept block", tableOf({{"a", v("X", BM)}}),
       "<!-- $a_begin --><!-- $a --><!-- $a --><!-- $a_end -->", "X<!-- $a -->"},
      {"take the page's first marker, not the block's", tableOf({{"a", v("X", BM)}}),
       "<!-- $a --><!-- $a_begin --><!-- $a --><!-- $a_end -->", "<!-- $a -->X"},
      {"keep the whole value in replaceAll", tableOf({{"a", v(zero, D)}}), "$a", "x"},
      {"filter the block without losing its final line feed",
       tableOf({{"IndexKihagy", v("", D)}, {"a", v("", B)}}),
       "<!-- $a_begin -->\nX\n<!-- $a_end -->Y", "\nXY"},
      {"one sweep per entry: the nested pass after a block visits a again",
       tableOf({{"a", v("A", D)}, {"b", v("[$a]", D)}, {"c", v("", B)}}),
       "$b<!-- $c_begin --><!-- $c_end -->", "[A]"},
      {"the block marker takes the whole text, zero byte and all", tableOf({{"a", v(zero, BM)}}),
       "<!-- $a_begin --><!-- $a --><!-- $a_end -->", zero},
      // Joins of the one edit: what an edit leaves on both sides must be seen
      // as the page now reads.
      {"a removed block joins a marker",
       tableOf({{"a", v("", B, OriginDiscovered)}, {"q", v("Q", M)}}),
       "<!-- $q<!-- $a_begin -->z<!-- $a_end --> -->", "Q"},
      {"a kept block's dropped markers join a marker", tableOf({{"a", v("", B)}, {"q", v("Q", M)}}),
       "<!-- $q<!-- $a_begin --> --><!-- $a_end -->", "Q"},
      {"a long run ending right before a join",
       tableOf({{"a", v("", D)}, {"mmmmmmmmmm", v("M", M)}}), "<!-- $mmmmmmmmmm$a -->", "M"},
      {"the rest of a run after a dollar form is taken by a value's dollar",
       tableOf({{"a", v("$", D)}, {"b", v("B", D)}}), "$ab", "B"},
      {"line feeds on both sides of a removed form", tableOf({{"a", v("", D)}, {"b", v("\n", D)}}),
       "x\n$a\n$b\ny", "x\n\ny"},
      // The option filter in place: option starts that joins make, lines at
      // the block's ends, and verdicts kept from one block to the next.
      {"an option start made by a join",
       tableOf({{"IndexKihagy", v("v1", D)}, {"a", v("", D)}, {"k", v("", B)}}),
       "<!-- $k_begin -->x\n<opt$aion value=\"v1\">one\ny<!-- $k_end -->", "x\ny"},
      {"a block of one line feed", tableOf({{"IndexKihagy", v("", D)}, {"k", v("", B)}}),
       "<!-- $k_begin -->\n<!-- $k_end -->Z", "Z"},
      {"listed lines at the end go with the line feed before them",
       tableOf({{"IndexKihagy", v("v1", D)}, {"k", v("", B)}}),
       "<!-- $k_begin -->a\n<option value=\"v1\">\n<option value=\"V1\">x<!-- $k_end -->", "a"},
      {"every line listed", tableOf({{"IndexKihagy", v("v1", D)}, {"k", v("", B)}}),
       "<!-- $k_begin --><option value=\"v1\">\n  <option value=\"v1\">\n<!-- $k_end -->.", "."},
      {"a line kept in the outer block is dropped as the inner block's first line",
       tableOf({{"IndexKihagy", v("v1", D)}, {"a", v("", B)}, {"b", v("", B)}}),
       "<!-- $a_begin -->\n<!-- $b_begin --><option value=\"v1\">A\n<!-- $b_end -->B<!-- $a_end "
       "-->",
       "\nB"},
      {"a line kept while a block cuts its value, dropped once the block is gone",
       tableOf({{"IndexKihagy", v("v1", D)}, {"a", v("", B)}, {"b", v("", B)}, {"c", v("", B)}}),
       "<!-- $c_begin --><!-- $a_begin -->\n<option value=\"v<!-- $b_begin -->1\"><!-- $b_end "
       "-->\nX<!-- $a_end -->\n<!-- $c_end -->",
       "\nX"},
      {"an option element that a line feed cuts, joined once the block's filter drops it",
       tableOf({{"IndexKihagy", v("v1", D)}, {"a", v("", B)}, {"b", v("", B)}}),
       "<!-- $b_begin -->\n<!-- $a_begin -->X\n<option value=\"v1\n<option "
       "value=\"v1\">\n<!-- $a_end -->\">A\n<!-- $b_end -->Z",
       "\nXZ"},
      {"an option element that a marker cuts, joined once the marker is filled",
       tableOf({{"IndexKihagy", v("v1", D)}, {"a", v(">", M)}, {"b", v("", B)}}),
       "<!-- $b_begin -->\n<option value=\"v1\"<!-- $a -->A\n<!-- $b_end -->Z", "Z"},
      {"an option element that a value ends, joined once the marker after it is filled",
       tableOf({{"IndexKihagy", v("v1", D)},
                {"a", v("<option value=\"v1\"<!-- ", M)},
                {"b", v(">", M)},
                {"c", v("", B)}}),
       "<!-- $c_begin -->\n<!-- $a -->$b -->A\n<!-- $c_end -->Z", "Z"},
      {"a dropped line between empty ones leaves three line feeds in a row",
       tableOf({{"IndexKihagy", v("v1", D)}, {"k", v("", B)}}),
       "<!-- $k_begin -->\nA\n\n<option value=\"v1\">\n\nB<!-- $k_end -->Z", "\nA\n\nBZ"},
  };
  for (const Trap& trap : traps) {
    // Each engine gets its own copy because expansion overwrites its argument with the finished
    // page.
    std::string fast = trap.templateText;
    std::string literal = trap.templateText;
    expandTemplateWithin(trap.table, fast, kExpansionLimits, "p.html");
    expandTemplateReference(trap.table, literal, kExpansionLimits, "p.html");
    // The reference is checked first and labelled: if this line fails as well, suspect the row's
    // expected page or the reference; if only the next one fails, the fast engine has departed
    // from the literal order.
    EXPECT_EQ(shown(trap.page), shown(literal)) << trap.shortcut << " (reference)";
    EXPECT_EQ(shown(trap.page), shown(fast)) << trap.shortcut;
  }
}

TEST(ExpansionDifferential, RandomCasesGiveTheReferencePage) {
  // A fixed seed draws the same sequence on every run, so the case number in a failure message is
  // enough to find the case again.
  template_cases::Generator cases(20261220);
  int errors = 0;
  int failures = 0;
  const int kCases = 200000;
  for (int i = 0; i < kCases; ++i) {
    const template_cases::Case c = cases.next();
    const Outcome literal = template_cases::expandByReference(c);
    const Outcome fast = template_cases::expandFast(c);
    if (!literal.error.empty()) ++errors;
    // The error text counts as part of the result: an engine that stops with a different message,
    // or stops where the other finishes, fails just as one with a different page does.
    if (literal.page != fast.page || literal.error != fast.error) {
      // Only the first three mismatches are printed in full, but counting goes on, so the total
      // checked after the loop covers all cases.
      if (++failures > 3) continue;
      ADD_FAILURE() << "case " << i << "\n"
                    << template_cases::describe(c) << "reference: " << shown(literal.page) << " "
                    << literal.error << "\nfast:      " << shown(fast.page) << " " << fast.error;
    }
  }
  EXPECT_EQ(0, failures) << "of " << kCases << " cases";
  // The limits are drawn so that some cases end in an error: both errors and
  // pages must be compared.
  EXPECT_GT(errors, kCases / 25) << "cases that end in an error";
  // With 200000 cases the number of errors must lie strictly between 8000 and 40000. Too few would
  // leave the limits hardly tested, too many would leave few finished pages to compare. A change
  // to how cases are drawn can break these bounds without any engine being wrong.
  EXPECT_LT(errors, kCases / 5) << "cases that end in an error";
}

// Takes only the template text of each random case; its table and limits play no part here.
TEST(ClassificationDifferential, RandomTemplatesGiveTheLiteralKindsAndNames) {
  template_cases::Generator cases(7);
  int failures = 0;
  // The limit of five is tested only between templates, so one template with several wrong names
  // can push the count past it. ADD_FAILURE already fails the test, and the count serves just to
  // stop early.
  for (int i = 0; i < 20000 && failures < 5; ++i) {
    const std::string text = cases.next().templateText;
    const TemplateIndex index(text);
    // Every name is asked for, whether or not this template holds it, so the answer for an absent
    // name is compared too.
    for (const std::string& name : template_cases::names()) {
      if (index.kindOf(name) != classifyByPlainSearch(text, name)) {
        ++failures;
        ADD_FAILURE() << "kind of '" << name << "' in " << shown(text);
      }
    }
    // Both sets start empty for each template, so a name missed or invented in one template cannot
    // be hidden by another.
    NameSet fast, literal;
    index.collectNames(fast);
    collectDollarNamesReference(text, literal);
    if (fast != literal) {
      ++failures;
      ADD_FAILURE() << "discovered names differ in " << shown(text);
    }
  }
}

}  // namespace
