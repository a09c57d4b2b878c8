#include "template/option_findings.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>

#include "generator.h"
#include "page_syntax.h"

namespace {

PlaceholderValue value(PlaceholderKind kind, PlaceholderOrigin origin = OriginConfigured,
                       const std::string& text = "") {
  return PlaceholderValue(text, kind, origin);
}

std::string unmatchedIn(const std::string& list, const std::string& templateText,
                        PlaceholderTable table = {}) {
  table.emplace("k", value(KindBlock));
  std::string found;
  for (const std::string& v : unmatchedOptionValues(list, table, templateText)) found += v + ";";
  return found;
}

}  // namespace

TEST(OptionFindings, OptionValuesWithoutAKeptLine) {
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

TEST(OptionFindings, AnOptionValueThatExpansionDropsIsNeverReported) {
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
