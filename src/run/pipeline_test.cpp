/*
 * Runs a generator in a temporary directory and compares the pages, the directories and the exact
 * console bytes it leaves behind. Some tests hand ready tables and templates straight to
 * writePages; the others write configuration, template and text files and go through
 * generateVariant, which reads them first. Page contents are read back with line ends evened out,
 * while console text is compared byte for byte, mixed "\n" and "\r\n" included. The charset test
 * adds a listener that records what the generator tells while it writes.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "generator.h"
#include "platform/platform.h"
#include "test_helpers.h"

namespace {

// Nested calls build deeper paths: joined(joined("www", "eng"), "index.html"). Console lines carry
// the platform's separator, so the expected text must too.
std::string joined(const std::string& a, const std::string& b) {
  return a + platform::pathSeparator() + b;
}

class Pipeline : public TempDirTest {
 protected:
  // The page as the program reads it back, whatever line ends the platform
  // wrote.
  std::string pageAt(const char* path) { return generator.readTextFile(path, true); }

  // Tables of the base language and eng, each with its own file name and a
  // $cim placeholder, and their templates.
  void SetUp() override {
    TempDirTest::SetUp();
    for (const char* code : {"", "eng"}) {
      // Gives ".html" for the base language and "eng.html" for eng. No test expects a page of
      // either name, since the file name passed to writePages decides.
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
  EXPECT_EQ("<p>cim </p>\n", pageAt("www/index.html"));
  EXPECT_EQ("<p>cim eng</p>\n", pageAt("www/eng/index.html"));
  // The table's own file name must not lead to a page beside the base one; the language shows in
  // the directory alone.
  EXPECT_FALSE(exists("www/eng.html"));
  EXPECT_EQ("<p>$cim</p>\n", templates["eng"]) << "the stored template is not changed";
  EXPECT_EQ(" + " + joined("www", "index.html") + " OK\r\n + " +
                joined(joined("www", "eng"), "index.html") + " OK\r\n",
            out.str());
}

TEST_F(Pipeline, LanguageDirectoryThatCannotBeMade) {
  // A regular file takes the path where the eng directory has to go, while www itself exists, so
  // the base page can still be written.
  writeFile("www/eng", "a file in the way");
  EXPECT_EQ("dir. letrehozas hiba: " + joined("www", "eng"),
            errorOf([&] { generator.writePages(tables, "www", "index.html", templates); }));
  EXPECT_EQ("<p>cim </p>\n", pageAt("www/index.html")) << "the base page stays written";
  // With eng as the sole language, no base page is tried first in the absent directory, and the
  // error names the language directory.
  EXPECT_EQ("dir. letrehozas hiba: " + joined("nincs", "eng"), errorOf([&] {
              generator.writePages({{"eng", tables["eng"]}}, "nincs", "index.html", templates);
            }));
}

TEST_F(Pipeline, TemplateDirectoryIsTheTemplatesOwn) {
  // Both directories hold the same template and a text file of the same name; just the text
  // differs, so the page tells which directory was read.
  writeFile("tpl/p.htp", "<!-- $info -->|$KONYVTARNEV\n");
  writeFile("tpl/ful.info.def.txt", "tpl info");
  writeFile("p.htp", "<!-- $info -->|$KONYVTARNEV\n");
  writeFile("ful.info.def.txt", "local info");
  writeFile("p.cfg", "index.html\nKonyvtar\nkonyvtar.hu\n+info\n");
  makeDir("www");
  generator.generateVariant("p.cfg", joined("tpl", "p.htp").c_str(), "www", false);
  // The text file has no final line feed, yet the page has one after the text.
  EXPECT_EQ("tpl info\n|Konyvtar\n", pageAt("www/index.html"));
  // The configuration and the output path are those of the first call, so the page is overwritten
  // and the change comes from the template path alone.
  generator.generateVariant("p.cfg", "p.htp", "www", false);
  EXPECT_EQ("local info\n|Konyvtar\n", pageAt("www/index.html"));
}

TEST_F(Pipeline, ConfigurationWithoutContentMakesNoPage) {
  writeFile("p.htp", "<p>$cim</p>\n");
  writeFile("p.cfg", "# only a comment\nLanguage eng\n");
  // Templates for both languages are there, so a missing template cannot be why no page is made.
  writeFile("p.eng.htp", "<p>$cim</p>\n");
  makeDir("www");
  generator.generateVariant("p.cfg", "p.htp", "www", false);
  EXPECT_EQ("Feldolgozas: p.cfg\n", out.str());
  EXPECT_EQ("varnok: warning: file p.cfg makes no page\r\n", err.str());
  EXPECT_FALSE(exists("www/eng"));
}

TEST_F(Pipeline, ConsoleLinesComeInTheOrderOfTheSteps) {
  writeFile("p.cfg", "index.html\nK\nk.hu\n+a\n+b\n");
  writeFile("tpl/p.htp", "<!-- $a --><!-- $b -->\n");
  writeFile("tpl/ful.b.def.txt", "\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91\n");
  makeDir("www");
  std::ostringstream console;
  // Both streams are the same one here, unlike the fixture's separate out and err, so the order
  // between progress lines and warnings can be compared.
  Generator sharing(console, console);
  sharing.generateVariant("p.cfg", joined("tpl", "p.htp").c_str(), "www", false);
  EXPECT_EQ(
      "Feldolgozas: p.cfg\n"
      "varnok: warning: $KONYVTARURL is now 'http://k.hu'\r\n"
      "varnok: warning: file " +
          joined("tpl", "ful.a.def.txt") +
          " not found\r\n"
          "varnok: notice: file " +
          joined("tpl", "ful.b.def.txt") +
          " has utf8 encoding\r\n"
          " + " +
          joined("www", "index.html") + " OK\r\n",
      console.str());
}

namespace {

// Hears which pages declare no charset.
class CharsetNotes : public VariantNotes {
 public:
  void pageJudged(const char* path, const std::string&, std::size_t) override {
    heard += "page " + std::string(path) + ";";
  }
  void pageDeclaresNoCharset(const std::string& code) override {
    heard += "no charset " + code + ";";
  }
  // One string takes both kinds of event, so their order shows too: a charset note follows the
  // page it belongs to.
  std::string heard;
};

}  // namespace

TEST_F(Pipeline, UnderUtf8EachPageDeclaresUtf8) {
  templates[""] =
      "<head><!-- <meta charset=latin2> --><meta http-equiv=\"Content-Type\" "
      "content=\"text/html; charset=iso-8859-2\"><meta charset='ISO-8859-2'></head>\n"
      "<meta charset=iso-8859-2>\n";
  // Has no declaration to rewrite, so the page keeps its text and draws the note.
  templates["eng"] = "<p>$cim</p>\n";
  makeDir("www");
  CharsetNotes notes;
  const Generator utf8(out, err, nullptr, &notes, false, true);
  utf8.writePages(tables, "www", "index.html", templates);
  EXPECT_EQ(
      "<head><!-- <meta charset=latin2> --><meta http-equiv=\"Content-Type\" "
      "content=\"text/html; charset=utf-8\"><meta charset='utf-8'></head>\n"
      "<meta charset=iso-8859-2>\n",
      pageAt("www/index.html"))
      << "a declaration in a comment or after the head stays";
  EXPECT_EQ("<p>cim eng</p>\n", pageAt("www/eng/index.html"));
  EXPECT_EQ("page " + joined("www", "index.html") + ";page " +
                joined(joined("www", "eng"), "index.html") + ";no charset eng;",
            notes.heard);

  // Without -utf8 the declarations stay, and nothing is heard of them.
  CharsetNotes plainNotes;
  const Generator plain(out, err, nullptr, &plainNotes);
  plain.writePages(tables, "www", "index.html", templates);
  // The quote before ">" singles out the http-equiv declaration. Without it the search would also
  // match the one after the head, which stays in either mode.
  EXPECT_NE(std::string::npos, pageAt("www/index.html").find("charset=iso-8859-2\">"));
  EXPECT_EQ(std::string::npos, plainNotes.heard.find("no charset"));
}
