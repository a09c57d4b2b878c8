/*
 * Runs small pages through the engine and through the literal reference and expects the same text
 * from both. A case names its entries, the template and the expected page; tableOf builds the
 * table, and expectPages hands fresh copies of the template to each implementation. The tests of
 * the bounds call only the engine and compare the whole error text, which ends in the name of the
 * entry being replaced when the bound was met.
 */
#include "template/expansion.h"
#include "template/expansion_reference.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "generator.h"
#include "test_helpers.h"

namespace {

// The cases list name, text, kind and origin by position, so a change in the order of the fields
// changes the meaning of every case below.
struct Entry {
  std::string name;
  std::string text;
  PlaceholderKind kind;
  PlaceholderOrigin origin;
};

PlaceholderTable tableOf(const std::vector<Entry>& entries) {
  PlaceholderTable table;
  for (const Entry& e : entries) insertIfAbsent(table, e.name, {e.text, e.kind, e.origin});
  return table;
}

// Expansion works in place, so the page is taken by value: the caller's template stays unexpanded
// for the other implementation.
std::string expanded(const std::vector<Entry>& entries, std::string pageText) {
  Generator::expandTemplate(tableOf(entries), pageText, "page.html");
  return pageText;
}

std::string expandedByReference(const std::vector<Entry>& entries, std::string pageText) {
  expandTemplateReference(tableOf(entries), pageText, kExpansionLimits, "page.html");
  return pageText;
}

// The default page bound, passed on unchanged so that the tests of limits vary only depth and
// number of replacements.
const int64_t kPageBytes = kExpansionLimits.pageBytes;
const PlaceholderKind D = KindDollar, M = KindMarker, BM = KindBlockWithMarker, B = KindBlock;
const PlaceholderOrigin C = OriginConfigured, F = OriginDiscovered;

struct Case {
  const char* what;
  std::vector<Entry> entries;
  std::string templateText;
  std::string page;
};

// EXPECT_EQ does not end the test, so one wrong case hides none of the later ones, and the message
// tells which case and which implementation failed.
void expectPages(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(c.page, expanded(c.entries, c.templateText)) << c.what;
    EXPECT_EQ(c.page, expandedByReference(c.entries, c.templateText)) << c.what << " (reference)";
  }
}

}  // namespace

// The entries take their turns in table order, and the text as it stands at a turn is what counts.
// For "$ab", the turn of a finds "$a" and leaves "Xb", so ab finds nothing any more.
TEST(ExpandTemplate, DollarFormsAndMarkers) {
  // The last three cases fix where a nested pass starts and what follows it. In the last one the
  // block of b starts a nested pass that turns "$c" into "<$c>"; then the outer pass reaches c
  // itself and expands the form again, to "<<$c>>". The explicit length 3 keeps the zero byte and
  // the Y in the value, which the literal alone would lose.
  expectPages({
      {"a comes before ab, and $a starts $ab", {{"a", "X", D, C}, {"ab", "Y", D, C}}, "$ab", "Xb"},
      {"a dollar form inside another form",
       {{"a", "X", D, C}},
       "<!-- $a_begin -->",
       "<!-- X_begin -->"},
      {"a discovered dollar form leaves nothing",
       {{"100", "", D, F}},
       "Price: US$100",
       "Price: US"},
      {"a discovered marker leaves nothing", {{"a", "", M, F}}, "x<!-- $a -->y", "xy"},
      {"a configured marker; the bare dollar form stays",
       {{"a", "X", M, C}},
       "<!-- $a --> $a <!-- $a -->",
       "X $a X"},
      {"a value ends at its first zero byte", {{"a", std::string("X\0Y", 3), D, C}}, "[$a]", "[X]"},
      {"kinds 0 and 5 are not expanded",
       {{"", "index.html", KindFileName, OriginFileName}, {"a", "X", KindAbsent, C}},
       "US$ $a",
       "US$ $a"},
      {"IndexKihagy is never expanded",
       {{"IndexKihagy", "a", D, C}},
       "$IndexKihagy",
       "$IndexKihagy"},
      {"a value holding a later entry's form is expanded by it",
       {{"a", "$b", D, C}, {"b", "B", D, C}},
       "$a",
       "B"},
      {"a value holding an earlier entry's form stays without a later block",
       {{"a", "A", D, C}, {"b", "[$a]", D, C}},
       "$b",
       "[$a]"},
      {"a block replaced after b's turn expands the earlier form",
       {{"a", "A", D, C}, {"b", "[$a]", D, C}, {"c", "", B, C}},
       "$b<!-- $c_begin --><!-- $c_end -->",
       "[A]"},
      {"a block replaced before b's turn does not",
       {{"a", "A", D, C}, {"b", "", B, C}, {"c", "[$a]", D, C}},
       "$c<!-- $b_begin --><!-- $b_end -->",
       "[$a]"},
      {"after the nested pass the interrupted pass goes on",
       {{"b", "", B, C}, {"c", "<$c>", D, C}},
       "$c<!-- $b_begin --><!-- $b_end -->",
       "<<$c>>"},
  });
}

// Both markers are searched from the start of the page, so an end marker in front blocks the
// replacement even if a complete pair follows. Of two blocks with one name, the second is replaced
// by the nested pass that the first one starts.
TEST(ExpandTemplate, Blocks) {
  // Unlike a dollar value, a block's value goes in with its zero byte and what follows it. In the
  // last case the nested pass begins at the first entry again, so a still fills the marker that b
  // brought in.
  expectPages({
      {"a discovered block goes with its content",
       {{"a", "", B, F}},
       "x<!-- $a_begin -->in<!-- $a_end -->y",
       "xy"},
      {"a discovered block with a marker goes too",
       {{"a", "", BM, F}},
       "x<!-- $a_begin -->i<!-- $a -->n<!-- $a_end -->y",
       "xy"},
      {"a configured block keeps its content",
       {{"a", "", B, C}},
       "x<!-- $a_begin -->in<!-- $a_end -->y",
       "xiny"},
      {"only the first marker inside the block is filled",
       {{"a", "X", BM, C}},
       "<!-- $a_begin -->1<!-- $a -->2<!-- $a -->3<!-- $a_end -->",
       "1X2<!-- $a -->3"},
      {"the marker is filled with the whole text",
       {{"a", std::string("X\0Y", 3), BM, C}},
       "<!-- $a_begin -->(<!-- $a -->)<!-- $a_end -->",
       std::string("(X\0Y)", 5)},
      {"a marker outside the block stays",
       {{"a", "X", BM, C}},
       "<!-- $a --><!-- $a_begin -->in<!-- $a_end -->",
       "<!-- $a -->in"},
      {"an empty block loses both markers",
       {{"a", "X", BM, C}},
       "x<!-- $a_begin --><!-- $a_end -->y",
       "xy"},
      {"a lone begin marker stays", {{"a", "", B, C}}, "<!-- $a_begin -->x", "<!-- $a_begin -->x"},
      {"an end marker before the begin marker: the text stays",
       {{"a", "", B, C}},
       "<!-- $a_end -->x<!-- $a_begin -->y<!-- $a_end -->",
       "<!-- $a_end -->x<!-- $a_begin -->y<!-- $a_end -->"},
      {"two blocks of one name",
       {{"a", "", B, C}},
       "<!-- $a_begin -->1<!-- $a_end -->-<!-- $a_begin -->2<!-- $a_end -->",
       "1-2"},
      {"block b nested in block a",
       {{"a", "", B, C}, {"b", "", B, F}},
       "<!-- $a_begin -->1<!-- $b_begin -->2<!-- $b_end -->3<!-- $a_end -->",
       "13"},
      {"block a nested in block b",
       {{"a", "", B, F}, {"b", "", B, C}},
       "<!-- $b_begin -->1<!-- $a_begin -->2<!-- $a_end -->3<!-- $b_end -->",
       "13"},
      {"a block's value brings in a marker of an earlier entry",
       {{"a", "A", M, C}, {"b", "<!-- $a -->", BM, C}},
       "<!-- $b_begin -->[<!-- $b -->]<!-- $b_end -->",
       "[A]"},
  });
}

TEST(ExpandTemplate, OptionFilter) {
  // Each option line probes one rule: a plain match, a match behind blanks and in capitals, a
  // value behind a tab, and a value whose closing quote is followed by a blank instead of ">",
  // which keeps C although c is listed.
  const std::string select =
      "<select>\n<!-- $o_begin -->\n"
      "<option value=\"a\">A</option>\n"
      "  <OPTION VALUE=\"a\">A2</option>\n"
      "\t<option value=\"b\">B</option>\n"
      "<option value=\"c\" selected>C</option>\n"
      "<!-- $o_end -->\n</select>\n";
  // A configured block without a marker to fill keeps its inner text, so changes in the result
  // come from the filter alone.
  const Entry kept{"o", "", B, C};
  // With a configured list the block is split into lines and joined again even if nothing is
  // dropped: "\nX\n" comes back as "\nX". The list "a  b" holds an empty value between its two
  // blanks, which matches value="".
  expectPages({
      {"listed options go, in any case of the letters, only with the closing quote and >",
       {{"IndexKihagy", "a c", D, C}, kept},
       select,
       "<select>\n\n\t<option value=\"b\">B</option>\n"
       "<option value=\"c\" selected>C</option>\n</select>\n"},
      {"a discovered IndexKihagy drops nothing and stays",
       {{"IndexKihagy", "", D, F}, kept},
       "$IndexKihagy\n" + select,
       "$IndexKihagy\n<select>\n\n<option value=\"a\">A</option>\n"
       "  <OPTION VALUE=\"a\">A2</option>\n\t<option value=\"b\">B</option>\n"
       "<option value=\"c\" selected>C</option>\n\n</select>\n"},
      {"the filter costs a kept block its final line feed",
       {{"IndexKihagy", "z", D, C}, kept},
       "<!-- $o_begin -->\nX\n<!-- $o_end -->|",
       "\nX|"},
      {"also with an empty list",
       {{"IndexKihagy", "", D, C}, kept},
       "<!-- $o_begin -->\nX\n<!-- $o_end -->|",
       "\nX|"},
      {"without the filter the block stays whole",
       {kept},
       "<!-- $o_begin -->\nX\n<!-- $o_end -->|",
       "\nX\n|"},
      {"a block of one line feed becomes empty",
       {{"IndexKihagy", "z", D, C}, kept},
       "<!-- $o_begin -->\n<!-- $o_end -->|",
       "|"},
      {"an empty value in the list drops an empty option",
       {{"IndexKihagy", "a  b", D, C}, kept},
       "<!-- $o_begin -->\n<option value=\"\">-</option>\nX\n<!-- $o_end -->|",
       "\nX|"},
      {"the filter runs on the block text with its marker filled",
       {{"IndexKihagy", "a", D, C}, {"o", "<option value=\"a\">A</option>", BM, C}},
       "<!-- $o_begin -->\n<!-- $o -->\nX\n<!-- $o_end -->|",
       "\nX|"},
  });
}

// Shortening also runs with an empty table, and it sees the text after the replacements: one line
// feed before "$a", three from the value and one after make a run of five, which becomes two.
TEST(ExpandTemplate, RunsOfLineFeedsAreShortened) {
  expectPages({
      {"four line feeds outside any placeholder", {}, "a\n\n\n\nb\n\n", "a\n\nb\n\n"},
      {"line feeds that a value brings in", {{"a", "\n\n\n", D, C}}, "x\n$a\ny", "x\n\ny"},
      {"line feeds that a removed block leaves",
       {{"a", "", B, F}},
       "x\n\n<!-- $a_begin -->in<!-- $a_end -->\n\ny",
       "x\n\ny"},
  });
}

TEST(ExpandTemplate, NestingWithoutEndStopsAtTheDepthLimit) {
  // The value re-creates the block it fills: every pass nests one deeper.
  const std::string again = "<!-- $a_begin --><!-- $a --><!-- $a_end -->";
  // Filling the marker and removing the block's own markers gives exactly the same text again, so
  // the page never grows and the size bound cannot end the nesting.
  std::string page = again;
  EXPECT_EQ("tul mely beagyazas: a", errorOf([&] {
              Generator::expandTemplate(tableOf({{"a", again, BM, C}}), page, "p.html");
            }));
}

TEST(ExpandTemplate, Limits) {
  const PlaceholderTable blocks = tableOf({{"a", "", B, C}});
  const std::string twoBlocks =
      "<!-- $a_begin -->1<!-- $a_end --><!-- $a_begin -->2<!-- $a_end -->";
  const std::string threeBlocks = twoBlocks + "<!-- $a_begin -->3<!-- $a_end -->";
  // Blocks of one name nest: each one is replaced inside the pass that the
  // previous replacement started.
  std::string page = twoBlocks;
  // The numbers are depth, block replacements and page bytes. The outermost pass counts as depth
  // 1, so a depth of 3 allows two nested replacements; the third block is met at depth 3 and
  // raises.
  expandTemplateWithin(blocks, page, {3, 100, kPageBytes}, "p.html");
  EXPECT_EQ("12", page);
  page = threeBlocks;
  EXPECT_EQ("tul mely beagyazas: a", errorOf([&] {
              expandTemplateWithin(blocks, page, {3, 100, kPageBytes}, "p.html");
            }));

  // Two replacements side by side in the outermost pass: depth 1 each, but two
  // replacements on the page.
  const PlaceholderTable sideBySide =
      tableOf({{"a", "", B, C}, {"m", "", B, C}, {"z", "<!-- $m_begin -->M<!-- $m_end -->", D, C}});
  page = "<!-- $a_begin -->$z<!-- $a_end -->";
  // The block of a leaves "$z", which the nested pass turns into the block of m. That pass is
  // already past m, so the outer pass replaces it, again at depth 1, below the bound of 2.
  expandTemplateWithin(sideBySide, page, {2, 100, kPageBytes}, "p.html");
  EXPECT_EQ("M", page);
  page = "<!-- $a_begin -->$z<!-- $a_end -->";
  // The count reaches its bound of 2 with the second replacement, so the error names m and not a.
  EXPECT_EQ("tul mely beagyazas: m", errorOf([&] {
              expandTemplateWithin(sideBySide, page, {100, 2, kPageBytes}, "p.html");
            }));
}
