/*
 * Sets up old pages on disk, tells a stale-page search which pages the variants of a run make, and
 * checks which old ones prunablePages would remove. Nothing is deleted here: the tests compare the
 * returned paths, or the findings printed for the pages that stay. The variants share the output
 * directory www, so a later one can change the verdict on a page that an earlier one named.
 */
#include "run/pruning.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_helpers.h"

namespace {

// Lets expected paths be written with "/" and still match on a platform with another separator.
std::string native(std::string path) {
  for (char& c : path) {
    if (c == '/') c = platform::pathSeparator();
  }
  return path;
}

// The tables and templates of a variant with the page `pageName` in the
// languages `codes` ("" the base language).
struct VariantPages {
  LanguageTables tables;
  TemplateTexts templates;

  VariantPages(const std::string& pageName, const std::vector<std::string>& codes) {
    for (const std::string& code : codes) {
      insertIfAbsent(tables[code], "", {pageName, KindFileName, OriginFileName});
      templates[code] = "<p>" + code + "</p>\n";
    }
  }
};

class Pruning : public TempDirTest {
 protected:
  void variant(const char* configPath, const std::string& pageName,
               const std::vector<std::string>& codes) {
    const VariantPages pages(pageName, codes);
    search.variantEnded("www", configPath, pages.tables, pages.templates);
  }

  // Ends each path with ";", so an empty string means that nothing may go.
  std::string prunable() const {
    std::string paths;
    for (const std::string& path : prunablePages(search)) paths += path + ";";
    return paths;
  }

  StalePageSearch search;
};

}  // namespace

TEST_F(Pruning, EachPageOnceInByteOrder) {
  writeFile("www/ger/p.html", "de\n");
  writeFile("www/Pol/p.html", "pl\n");
  writeFile("www/ces/p.html", "cs\n");
  writeFile("www/ces/q.html", "cs q\n");
  // Both variants name the pages of p.html; the second's q.html too.
  variant("a.cfg", "p.html", {""});
  variant("b.cfg", "p.html", {""});
  variant("c.cfg", "q.html", {""});
  // The variants of p.html find three pages each and that of q.html finds one: 3 + 3 + 1 = 7
  // findings for four files.
  EXPECT_EQ(7u, search.found().size());
  // Byte by byte: upper case first.
  EXPECT_EQ(native("www/Pol/p.html;www/ces/p.html;www/ces/q.html;www/ger/p.html;"), prunable());
}

TEST_F(Pruning, APageThatALaterVariantMakesStaysInAnyCase) {
  writeFile("www/ger/p.html", "de\n");
  variant("a.cfg", "p.html", {""});
  // Asking does not end the search; the same object takes the next variant and is judged anew.
  EXPECT_EQ(native("www/ger/p.html;"), prunable());
  // Where the system takes a name in any case, this variant writes the very
  // file.
  variant("b.cfg", "P.HTML", {"", "ger"});
  // Names are folded before they are compared, so the made ger/P.HTML covers the old ger/p.html.
  EXPECT_EQ("", prunable());
}

TEST_F(Pruning, OnlyWhereTheDirectoryHoldsNothingButPagesOfTheRun) {
  writeFile("www/ger/p.html", "de\n");
  writeFile("www/ger/q.html", "a page of another variant\n");
  writeFile("www/ita/p.html", "it\n");
  writeFile("www/ita/p.htm", "no page name of the run\n");
  writeFile("www/fra/p.html", "fr\n");
  writeFile("www/fra/.varnok-tmp", "what a killed run left\n");
  writeFile("www/pol/p.html", "");  // of 0 bytes
  variant("a.cfg", "p.html", {""});
  variant("b.cfg", "q.html", {"", "ger"});
  // In ger both files bear page names of the run, and q.html is itself made, so p.html alone goes.
  // A foreign file holds back ita and fra, and the page in pol is empty.
  EXPECT_EQ(native("www/ger/p.html;"), prunable());
}

TEST_F(Pruning, NotWithAPageNameThatLeavesItsDirectory) {
  writeFile("www/up.html", "a page of the output directory\n");
  makeDir("www/ger");
  writeFile("www/ger/sub/p.html", "below\n");
  variant("a.cfg", native("../up.html"), {""});
  variant("b.cfg", native("sub/p.html"), {""});
  // The search does name both pages, so it is the judgement of the page name that keeps them.
  EXPECT_EQ(2u, search.found().size());
  EXPECT_EQ("", prunable());
}

TEST_F(Pruning, TheHeldFindingsOfThePagesThatStay) {
  writeFile("www/ger/p.html", "de\n");
  writeFile("www/ita/p.html", "it\n");
  // Not a page name of the run, so the ita page stays and its finding is printed; the ger page
  // goes and gets none.
  writeFile("www/ita/kep.png", "PNG\n");
  std::ostringstream lines;
  FindingsReport report(lines, false, true);
  const VariantPages pages("p.html", {""});
  for (const char* configPath : {"a.cfg", "b.cfg"}) {
    report.variantBegins();
    report.outputDirectory("www");
    report.variantEnded(configPath, "p.htp", pages.tables, pages.templates, EntrySources());
  }
  // Held back while the variants end.
  EXPECT_EQ("", lines.str());
  EXPECT_EQ(0, report.counted());
  const std::vector<std::string> removed = prunablePages(report.stalePages());
  report.reportHeldStalePages(removed);
  // Once, as the first variant that named it.
  EXPECT_EQ("varnok: warning: " + native("www/ita/p.html") +
                ": no longer made by a.cfg; the old page stays online\r\n",
            lines.str());
  // A held finding counts once it is printed, not when its variant ends.
  EXPECT_EQ(1, report.counted());
}

TEST_F(Pruning, PlainNotesFindTheStalePagesAlone) {
  writeFile("www/ger/p.html", "de\n");
  StalePageNotes notes;
  const VariantPages pages("p.html", {"", "eng"});
  // The order matters: variantBegins clears the output directory, outputDirectory sets it and
  // variantEnded searches with it.
  notes.variantBegins();
  notes.outputDirectory("www");
  notes.variantEnded("a.cfg", "p.htp", pages.tables, pages.templates, EntrySources());
  ASSERT_EQ(1u, notes.search().found().size());
  EXPECT_EQ("a.cfg", notes.search().found()[0].configPath);
  // No eng page was ever written to disk; the made pages come from the tables and templates.
  EXPECT_EQ(1u, notes.search().made().count({"eng", "p.html"}));
  EXPECT_EQ(native("www/ger/p.html;"), [&] {
    std::string paths;
    for (const std::string& path : prunablePages(notes.search())) paths += path + ";";
    return paths;
  }());
}
