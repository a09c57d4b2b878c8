#include "run/page_findings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "platform/platform.h"
#include "test_helpers.h"

TEST(PageFindings, UnstableLines) {
  const std::size_t none = std::string::npos;
  EXPECT_EQ(none, findUnstableLine(""));
  EXPECT_EQ(none, findUnstableLine("a\n\n  b\n"));  // leading blanks stay
  EXPECT_EQ(2u, findUnstableLine("a\nb \nc\n"));
  EXPECT_EQ(2u, findUnstableLine("a\n\tb\n"));
  EXPECT_EQ(0u, findUnstableLine("a\t\n"));
  EXPECT_EQ(0u, findUnstableLine("a\r\n"));
  EXPECT_EQ(2u, findUnstableLine("a\nb"));  // no line feed at its end
}

TEST(PageFindings, TheFirstUnstableLineOfALongPage) {
  // Past the chunks that the comparison takes at once, and at every shape of
  // a line that changes: the position of that line's start.
  const std::string lines(10000, 'x');
  const std::string stable = lines + "\n" + lines + "\n\n";
  const char* const unstable[] = {"y \n", "\ty\n", "y\r\n", "\t\n", "y"};
  for (const char* line : unstable) {
    EXPECT_EQ(stable.size(), findUnstableLine(stable + line + lines + " \n")) << line;
  }
  EXPECT_EQ(std::string::npos, findUnstableLine(stable + stable));
}

namespace {

class StalePages : public TempDirTest {};

std::string nativePath(std::string path) {
  for (char& c : path) {
    if (c == '/') c = platform::pathSeparator();
  }
  return path;
}

}  // namespace

TEST_F(StalePages, PagesOfLanguagesTheVariantNoLongerHas) {
  writeFile("www/p.html", "base\n");
  writeFile("www/eng/p.html", "a language of the variant\n");
  writeFile("www/ENG/p.html", "its code in another case\n");
  writeFile("www/GER/p.html", "stale\n");
  writeFile("www/ces/p.html", "stale too\n");
  writeFile("www/fra/other.html", "another page name\n");
  makeDir("www/ita");
  makeDir("www/ita/p.html");  // no regular file
  writeFile("www/pol/p.html", "made by another variant of the run\n");
  writeFile("www/spain/p.html", "no language's directory\n");
  writeFile("www/a-b/p.html", "nor is this\n");
  const TemplateTexts templates{{"", ""}, {"eng", ""}};
  std::string found;
  for (const StalePage& page : findStalePages("www", "p.html", templates, {{"pol", "p.html"}})) {
    found += page.path + " " + page.code + ";";
  }
  // In the directory's order, byte by byte: upper case first.
  EXPECT_EQ(nativePath("www/GER/p.html") + " ger;" + nativePath("www/ces/p.html") + " ces;", found);
}

TEST_F(StalePages, APathThatDoesNotFitIsNoPageOfARun) {
  const std::string name(255, 'p');
  writeFile("www/ger/p.html", "stale\n");
  // Where the system takes so long a path, the file is there; the finding
  // passes over it all the same, and raises nothing.
  std::ofstream(nativePath("www/ger/" + name)) << "x\n";
  EXPECT_TRUE(findStalePages("www", name, {{"", ""}}, {}).empty());
  EXPECT_TRUE(findStalePages(std::string(300, 'w'), "p.html", {{"", ""}}, {}).empty());
  EXPECT_EQ(1u, findStalePages("www", "p.html", {{"", ""}}, {}).size());
}
