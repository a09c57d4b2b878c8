#include <gtest/gtest.h>

#include <string>

#include "generator.h"
#include "platform/platform.h"
#include "test_helpers.h"

namespace {

std::string joined(const std::string& a, const std::string& b) {
  return a + platform::pathSeparator() + b;
}

class Pipeline : public TempDirTest {
 protected:
  // Tables of the base language and eng, each with its own file name and a
  // $cim placeholder, and their templates.
  void SetUp() override {
    TempDirTest::SetUp();
    for (const char* code : {"", "eng"}) {
      insertIfAbsent(tables[code], "", {std::string(code) + ".html", KindFileName, OriginFileName});
      insertIfAbsent(tables[code], "cim",
                     {std::string("cim ") + code, KindDollar, OriginConfigured});
      templates[code] = "<p>$cim</p>\n";
    }
  }

  LanguageTables tables;
  TemplateTexts templates;
};

}  // namespace

TEST_F(Pipeline, WritesOnePagePerLanguageUnderOneFileName) {
  makeDir("www");
  generator.writePages(tables, "www", "index.html", templates);
  EXPECT_EQ("<p>cim </p>\n", readFile("www/index.html"));
  EXPECT_EQ("<p>cim eng</p>\n", readFile("www/eng/index.html"));
  EXPECT_FALSE(exists("www/eng.html"));
  EXPECT_EQ("<p>$cim</p>\n", templates["eng"]) << "the stored template is not changed";
  EXPECT_EQ(" + " + joined("www", "index.html") + " OK\r\n + " +
                joined(joined("www", "eng"), "index.html") + " OK\r\n",
            out.str());
}

TEST_F(Pipeline, LanguageDirectoryThatCannotBeMade) {
  writeFile("www/eng", "a file in the way");
  EXPECT_EQ("dir. letrehozas hiba: " + joined("www", "eng"),
            errorOf([&] { generator.writePages(tables, "www", "index.html", templates); }));
  EXPECT_EQ("<p>cim </p>\n", readFile("www/index.html")) << "the base page stays written";
  EXPECT_EQ("dir. letrehozas hiba: " + joined("nincs", "eng"), errorOf([&] {
              generator.writePages({{"eng", tables["eng"]}}, "nincs", "index.html", templates);
            }));
}

TEST_F(Pipeline, TemplateDirectoryIsTheTemplatesOwn) {
  writeFile("tpl/p.htp", "<!-- $info -->|$KONYVTARNEV\n");
  writeFile("tpl/ful.info.def.txt", "tpl info");
  writeFile("p.htp", "<!-- $info -->|$KONYVTARNEV\n");
  writeFile("ful.info.def.txt", "local info");
  writeFile("p.cfg", "index.html\nKonyvtar\nkonyvtar.hu\n+info\n");
  makeDir("www");
  generator.generateVariant("p.cfg", "tpl/p.htp", "www", false);
  EXPECT_EQ("tpl info\n|Konyvtar\n", readFile("www/index.html"));
  generator.generateVariant("p.cfg", "p.htp", "www", false);
  EXPECT_EQ("local info\n|Konyvtar\n", readFile("www/index.html"));
}

TEST_F(Pipeline, ConfigurationWithoutContentMakesNoPage) {
  writeFile("p.htp", "<p>$cim</p>\n");
  writeFile("p.cfg", "# only a comment\nLanguage eng\n");
  writeFile("p.eng.htp", "<p>$cim</p>\n");
  makeDir("www");
  generator.generateVariant("p.cfg", "p.htp", "www", false);
  EXPECT_EQ("Feldolgozas: p.cfg\n", out.str());
  EXPECT_EQ("varnok: warning: file p.cfg makes no page\r\n", err.str());
  EXPECT_FALSE(exists("www/eng"));
}
