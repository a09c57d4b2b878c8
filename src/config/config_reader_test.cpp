#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "config/config_lines.h"
#include "test_helpers.h"

namespace {

PlaceholderValue fileName(const char* text) {
  return PlaceholderValue(text, KindFileName, OriginFileName);
}

PlaceholderValue configured(const char* text, PlaceholderKind kind) {
  return PlaceholderValue(text, kind, OriginConfigured);
}

std::string warning(const std::string& address) {
  return "varnok: warning: $KONYVTARURL is now '" + address + "'\r\n";
}

// Reads t.cfg with the base template t.htp, whose language templates are
// t.<code>.htp.
class ConfigReaderTest : public TempDirTest {
 protected:
  void SetUp() override {
    TempDirTest::SetUp();
    writeFile("t.htp", "$base\r\n");
  }

  void read(const std::string& config, bool ignoreMissing = false) {
    writeFile("t.cfg", config);
    tables.clear();
    templates.clear();
    generator.readConfiguration(tables, templates, "t.cfg", "t.htp", ignoreMissing);
  }

  std::string readError(const std::string& config, bool ignoreMissing = false) {
    return errorOf([&] { read(config, ignoreMissing); });
  }

  LanguageTables tables;
  TemplateTexts templates;
};

TEST_F(ConfigReaderTest, FillsTablesBySectionAndPosition) {
  writeFile("t.htp", "<!-- $title -->\n$eng_nyelv $deu_nyelv\n");
  writeFile("t.eng.htp", "$title <!-- $eng_nyelv --> $extra\n");
  writeFile("t.deu.htp", "");
  read(
      "# The library's pages\n"
      "\n"
      "index.html and more words\n"
      "Orszagos Konyvtar\n"
      "konyvtar.example.hu\n"
      "+title Fo oldal\n"
      "+title Masik\n"
      "-gone anything\n"
      "+empty\n"
      "+9a nine\n"
      "+eng_nyelv English\n"
      "Language eng\n"
      "index.en.html\n"
      "National Library\n"
      "example.hu/en?from=https://x\n"
      "+title Main\n"
      "Language deu\n"
      "Language eng\n"
      "second.html\n"
      "Second Name\n"
      "second.example.hu\n"
      "+title Second\n"
      "+extra Value\n");

  // The language entries are classified against the declaring language's
  // template, and a "+" line for one keeps its value in its own table.
  const LanguageTables expected = {
      {"",
       {{"", fileName("index.html")},
        {"9a", configured("nine", KindAbsent)},
        {"KONYVTARNEV", configured("Orszagos Konyvtar", KindDollar)},
        {"KONYVTARURL", configured("http://konyvtar.example.hu", KindDollar)},
        {"deu_nyelv", configured("", KindAbsent)},
        {"empty", configured("", KindAbsent)},
        {"eng_nyelv", configured("English", KindDollar)},
        {"title", configured("Fo oldal", KindMarker)}}},
      {"eng",
       {{"", fileName("index.en.html")},
        {"KONYVTARNEV", configured("National Library", KindDollar)},
        {"KONYVTARURL", configured("example.hu/en?from=https://x", KindDollar)},
        {"deu_nyelv", configured("", KindAbsent)},
        {"eng_nyelv", configured("", KindMarker)},
        {"extra", configured("Value", KindDollar)},
        {"title", configured("Main", KindDollar)}}},
  };
  EXPECT_EQ(expected, tables);
  const TemplateTexts expectedTemplates = {{"", "<!-- $title -->\n$eng_nyelv $deu_nyelv\n"},
                                           {"deu", ""},
                                           {"eng", "$title <!-- $eng_nyelv --> $extra\n"}};
  EXPECT_EQ(expectedTemplates, templates);
  EXPECT_EQ("Feldolgozas: t.cfg\n", out.str());
  EXPECT_EQ(warning("http://konyvtar.example.hu") + warning("example.hu/en?from=https://x") +
                warning("http://second.example.hu"),
            err.str());
}

TEST_F(ConfigReaderTest, NoContentMakesNoTable) {
  for (const char* config : {"", "\n# only a comment\n   \n\t\n"}) {
    out.str("");
    read(config);
    EXPECT_EQ(LanguageTables(), tables);
    EXPECT_EQ((TemplateTexts{{"", "$base\n"}}), templates);
    EXPECT_EQ("Feldolgozas: t.cfg\n", out.str());
  }
  EXPECT_EQ("", err.str());
}

TEST_F(ConfigReaderTest, LanguagesWithoutBaseSectionOrContent) {
  writeFile("t.eng.htp", "eng\n");
  writeFile("t.fra.htp", "fra\n");
  read("# first content after a Language line\nLanguage eng\nindex.html\nLanguage fra\n");
  const PlaceholderTable expected = {{"", fileName("index.html")},
                                     {"eng_nyelv", configured("", KindAbsent)},
                                     {"fra_nyelv", configured("", KindAbsent)}};
  EXPECT_EQ((LanguageTables{{"eng", expected}}), tables);
  EXPECT_EQ((TemplateTexts{{"", "$base\n"}, {"eng", "eng\n"}, {"fra", "fra\n"}}), templates);
}

TEST_F(ConfigReaderTest, LanguageKeywordInAnyCase) {
  writeFile("t.eng.htp", "");
  for (const char* keyword : {"Language", "LANGUAGE", "language", "lAnGuAgE"}) {
    read(std::string(keyword) + " eng\nindex.html\n");
    EXPECT_EQ(1u, tables.count("eng")) << keyword;
    EXPECT_EQ(0u, tables.count("")) << keyword;
  }
  read("Languages eng\n");
  EXPECT_EQ(fileName("Languages"), tables.at("").at(""));
}

TEST_F(ConfigReaderTest, UpperCaseCodeFoldsForKeysAndPathsOnly) {
  writeFile("t.eng.htp", "<!-- $ENG_nyelv -->\n");
  read("Language ENG\nindex.html\n");
  const PlaceholderTable expected = {{"", fileName("index.html")},
                                     {"ENG_nyelv", configured("", KindMarker)}};
  EXPECT_EQ((LanguageTables{{"eng", expected}}), tables);
  EXPECT_EQ((TemplateTexts{{"", "$base\n"}, {"eng", "<!-- $ENG_nyelv -->\n"}}), templates);
}

TEST_F(ConfigReaderTest, FirstThreeContentLinesAreTakenByPosition) {
  read("+x y\n-\n+\n");
  const PlaceholderTable expected = {{"", fileName("+x")},
                                     {"KONYVTARNEV", configured("-", KindDollar)},
                                     {"KONYVTARURL", configured("http://+", KindDollar)}};
  EXPECT_EQ((LanguageTables{{"", expected}}), tables);
}

TEST_F(ConfigReaderTest, AddressGetsASchemeUnlessItHasOne) {
  struct Case {
    const char* line;
    const char* stored;
  };
  const Case cases[] = {
      {"example.hu", "http://example.hu"},
      {"https://example.hu", "https://example.hu"},
      {"example.hu/?go=ftp://x", "example.hu/?go=ftp://x"},
      {"example.hu:8080/a", "http://example.hu:8080/a"},
      {"http:/example.hu", "http://http:/example.hu"},
  };
  for (const Case& c : cases) {
    err.str("");
    read(std::string("index.html\nName\n") + c.line + "\n");
    EXPECT_EQ(configured(c.stored, KindDollar), tables.at("").at("KONYVTARURL")) << c.line;
    EXPECT_EQ(warning(c.stored), err.str());
  }
}

TEST_F(ConfigReaderTest, WhitespaceInsideAndAroundLines) {
  // Tabs before any space are trimmed away with the line end; a tab after
  // leading spaces makes the line skipped, even a Language line (there is no
  // t.eng.htp to read).
  read(
      "\t\tindex.html\t\r\n"
      "  \tLanguage eng\n"
      " \t junk\n"
      "   Name \t  with \t\t runs  \n"
      "url\n"
      "+v a\t \tb  c\r\n");
  const PlaceholderTable expected = {{"", fileName("index.html")},
                                     {"KONYVTARNEV", configured("Name with runs", KindDollar)},
                                     {"KONYVTARURL", configured("http://url", KindDollar)},
                                     {"v", configured("a b c", KindAbsent)}};
  EXPECT_EQ((LanguageTables{{"", expected}}), tables);
}

TEST(CollapseConfigLineTest, TrimsBlanksThenCollapsesBlanksAndTabs) {
  struct Case {
    const char* line;
    bool carries;
    const char* collapsed;
  };
  const Case cases[] = {
      {"", false, ""},
      {"   ", false, ""},
      {"#", false, "#"},
      {"  # a  note  ", false, "# a  note"},  // a comment is only trimmed
      {"a", true, "a"},
      {"  a  ", true, "a"},
      {"a  b", true, "a b"},
      {"a\t\tb", true, "a b"},
      {"a \t b", true, "a b"},
      {"a\tb  c   d", true, "a b c d"},
      // Only blanks are trimmed: a tab at either end becomes a blank that stays.
      {"  \tx", true, " x"},
      {"x \t", true, "x "},
      {"\t", true, " "},
      {" \t # c", true, " # c"},
  };
  for (const Case& c : cases) {
    std::string line = c.line;
    EXPECT_EQ(c.carries, collapseConfigLine(line)) << "'" << c.line << "'";
    EXPECT_EQ(c.collapsed, line) << "'" << c.line << "'";
  }
}

TEST_F(ConfigReaderTest, Utf8LinesAreConvertedBeforeSplitting) {
  // Each line holds three recognised UTF-8 characters, but the first word
  // alone holds only one: it is converted because the whole line is.
  read(
      "k\xc3\xb6nyv.html \xc3\xa1\xc3\xa9\n"
      "\xc3\xa1rv\xc3\xadz\n"  // two characters only: left as it is
      "x.hu\n"
      "+ar \xe2\x82\xac \xe2\x82\xac\xe2\x82\xac\n");
  const PlaceholderTable expected = {{"", fileName("k\xf6nyv.html")},
                                     {"KONYVTARNEV", configured("\xc3\xa1rv\xc3\xadz", KindDollar)},
                                     {"KONYVTARURL", configured("http://x.hu", KindDollar)},
                                     {"ar", configured("&#8364; &#8364;&#8364;", KindAbsent)}};
  EXPECT_EQ((LanguageTables{{"", expected}}), tables);
  EXPECT_EQ("t.cfg(4): rossz adat: '\xe1\xe9\xf6'",
            readError("a\nb\nc\n\xc3\xa1\xc3\xa9\xc3\xb6\n"));
}

TEST_F(ConfigReaderTest, LineErrorsNameTheLineCountingEveryLine) {
  writeFile("t.eng.htp", "");
  struct Case {
    const char* config;
    const char* message;
  };
  const Case cases[] = {
      {"# comment\n\nLanguage en\n", "t.cfg(3): rossz language sor: Language en"},
      {"Language engl\n", "t.cfg(1): rossz language sor: Language engl"},
      {"Language e-g\n", "t.cfg(1): rossz language sor: Language e-g"},
      {"Language  eng \t # note\n", "t.cfg(1): rossz language sor: Language eng # note"},
      {"Language\n", "t.cfg(1): rossz language sor: Language"},
      {"Language eng\nLanguage \xe9ng\n", "t.cfg(2): rossz language sor: Language \xe9ng"},
      {"a\nb\nc\n\n# comment\n  \tskipped\nd\n", "t.cfg(7): rossz adat: 'd'"},
      {"a\nb\nc\n+\n", "t.cfg(4): rossz adat: '+'"},
      {"a\nb\nc\n-\n", "t.cfg(4): rossz adat: '-'"},
      {"a\nb\nc\n+ value\n", "t.cfg(4): rossz adat: '+ value'"},
      {"a\nb\nc\n+a-b  value\n", "t.cfg(4): rossz adat: '+a-b value'"},
      {"a\nb\nc\n-caf\xe9\n", "t.cfg(4): rossz adat: '-caf\xe9'"},
      {"a\nb\nc\n+ok\nLanguage eng\nd\ne\nf\ng\n", "t.cfg(9): rossz adat: 'g'"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.message, readError(c.config)) << c.config;
}

TEST_F(ConfigReaderTest, AtMostAHundredLanguageLines) {
  // Sections of the codes l00 to l99, each after a comment line, so that a
  // line number counts every line; the code zzz has no template.
  std::string hundred = "index.html\n";
  for (int i = 0; i < 100; ++i) {
    const std::string code = "l" + std::string(1, char('0' + i / 10)) + char('0' + i % 10);
    writeFile("t." + code + ".htp", "$" + code + "\n");
    hundred += "# section " + code + "\nLanguage " + code + "\n" + code + ".html\n";
  }
  read(hundred);
  EXPECT_EQ(101u, tables.size());  // the base table and one for each code
  EXPECT_EQ(101u, templates.size());
  // The 101st is refused at its line, before its template is read.
  EXPECT_EQ("t.cfg(303): tul sok nyelv", readError(hundred + "\nLanguage zzz\n"));
  // An invalid line is no accepted Language line, and a skipped one no line at all.
  EXPECT_EQ("t.cfg(302): rossz language sor: Language zz", readError(hundred + "Language zz\n"));
  read(hundred + " \tLanguage zzz\n");
  EXPECT_EQ(101u, tables.size());
  // A repeated code counts again.
  writeFile("t.eng.htp", "");
  std::string repeated;
  for (int i = 0; i < 100; ++i) repeated += "LANGUAGE eng\n";
  read(repeated);
  EXPECT_EQ(1u, templates.count("eng"));
  EXPECT_EQ("t.cfg(101): tul sok nyelv", readError(repeated + "language ENG\n"));
}

TEST_F(ConfigReaderTest, ALineErrorOfAFileThatBeginsWithAByteOrderMarkHasNoNote) {
  writeFile("t.eng.htp", "");
  struct Case {
    const char* config;
    const char* error;
  };
  const Case cases[] = {
      // The mark is no part of the first line, which reads as without it;
      // a line error later says nothing of it.
      {"\xEF\xBB\xBFLanguage eng\nindex.html\nK\nk.hu\nhir x\n", "t.cfg(5): rossz adat: 'hir x'"},
      {"\xEF\xBB\xBFLanguage eng\nindex.html\nK\nk.hu\n", "<no error>"},
      {"\xEF\xBB\xBF# megjegyzes\nindex.html\nK\nk.hu\n", "<no error>"},
      {"\xEF\xBB\xBF"
       "a\nLanguage en\n",
       "t.cfg(2): rossz language sor: Language en"},
      {"Language en\n", "t.cfg(1): rossz language sor: Language en"},
      // A mark anywhere else is no mark at the beginning of the file.
      {"a\nb\nc\n\xEF\xBB\xBF+x\n", "t.cfg(4): rossz adat: '\xEF\xBB\xBF+x'"},
      {"\t\xEF\xBB\xBF"
       "a\nb\nc\nd\n",
       "t.cfg(4): rossz adat: 'd'"},
      {"\xEF\xBB\n", "<no error>"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.error, errorAndNotesOf([&] { read(c.config); })) << c.config;
  }
  // The first line reads after it; so does a Language line.
  read("\xEF\xBB\xBFindex.html\n");
  EXPECT_EQ("index.html", tables.at("").at("").text);
  read("\xEF\xBB\xBFLanguage eng\nindex.html\nK\nk.hu\n");
  EXPECT_EQ("index.html", tables.at("eng").at("").text);
  EXPECT_EQ("K", tables.at("eng").at("KONYVTARNEV").text);
}

TEST_F(ConfigReaderTest, SourcesTellThePlusLineThatSetEachEntry) {
  writeFile("t.eng.htp", "");
  writeFile("t.cfg",
            "a\nb\nc\n+x  one\t two\n+x again\n-y\nLanguage eng\n\nd\ne\nf\n+z\n"
            "Language eng\ng\nh\ni\n+z later\n");
  EntrySources sources;
  generator.readConfiguration(tables, templates, "t.cfg", "t.htp", false, nullptr, &sources);
  EXPECT_EQ("t.cfg", sources.configPath);
  EXPECT_EQ("t.htp", sources.templatePath);
  const ConfigLine* x = sources.lineOf("", "x");
  ASSERT_NE(nullptr, x);
  EXPECT_EQ(4, x->number);  // the first value wins, and so does its line
  EXPECT_EQ("+x one two", x->text);
  const ConfigLine* z = sources.lineOf("eng", "z");
  ASSERT_NE(nullptr, z);
  EXPECT_EQ(12, z->number);
  EXPECT_EQ("+z", z->text);
  EXPECT_EQ(nullptr, sources.lineOf("", "y"));
  EXPECT_EQ(nullptr, sources.lineOf("", "z"));
  EXPECT_EQ(nullptr, sources.lineOf("", "KONYVTARNEV"));
}

TEST_F(ConfigReaderTest, ErrorsOfFilesAndTemplates) {
  EXPECT_EQ("nyitasi hiba: t.cfg", errorOf([&] {
              generator.readConfiguration(tables, templates, "t.cfg", "t.htp", false);
            }));
  EXPECT_EQ("", out.str());  // nothing printed before the file is open
  makeDir("dir.cfg");
  EXPECT_EQ("nyitasi hiba: dir.cfg", errorOf([&] {
              generator.readConfiguration(tables, templates, "dir.cfg", "t.htp", false);
            }));
  EXPECT_EQ("nyitasi hiba: dir.cfg | Is a directory", errorAndNotesOf([&] {
              generator.readConfiguration(tables, templates, "dir.cfg", "t.htp", false);
            }));
  EXPECT_EQ("nyitasi hiba: t.cfg | No such file or directory", errorAndNotesOf([&] {
              generator.readConfiguration(tables, templates, "t.cfg", "t.htp", false);
            }));

  EXPECT_EQ("nyitasi hiba: t.eng.htp", readError("Language eng\n"));
  read("Language eng\nindex.html\n", true);
  EXPECT_EQ("", templates.at("eng"));
  const PlaceholderTable expected = {{"", fileName("index.html")},
                                     {"eng_nyelv", configured("", KindAbsent)}};
  EXPECT_EQ((LanguageTables{{"eng", expected}}), tables);

  out.str("");
  std::remove("t.htp");
  EXPECT_EQ("nyitasi hiba: t.htp", readError("index.html\n"));
  EXPECT_EQ("Feldolgozas: t.cfg\n", out.str());
  read("index.html\n", true);
  EXPECT_EQ((TemplateTexts{{"", ""}}), templates);
}

TEST_F(ConfigReaderTest, ReadFailureIsAnError) {
  // Reading this file at its start fails with an I/O error on Linux, which
  // is a failed read of a stream that has not reached its end.
  const char* unreadable = "/proc/self/mem";
  if (!exists(unreadable)) GTEST_SKIP() << "no file that fails to read";
  EXPECT_EQ(std::string("olvasasi hiba: ") + unreadable, errorOf([&] {
              generator.readConfiguration(tables, templates, unreadable, "t.htp", false);
            }));
  EXPECT_EQ(std::string("Feldolgozas: ") + unreadable + "\n", out.str());
  // The runtime's reason for the failed read follows it: EIO on Linux, and
  // what the emulator makes of the device elsewhere; no reason of the table.
  const std::string withNotes = errorAndNotesOf(
      [&] { generator.readConfiguration(tables, templates, unreadable, "t.htp", false); });
  const std::string prefix = std::string("olvasasi hiba: ") + unreadable + " | system error ";
  EXPECT_EQ(prefix, withNotes.substr(0, prefix.size()));
  EXPECT_GT(withNotes.size(), prefix.size()) << "the code follows";
  EXPECT_EQ(std::string::npos, withNotes.find_first_not_of("0123456789", prefix.size()))
      << withNotes;
}

}  // namespace

namespace {

// Hears of the configurations whose line failed.
class FailureNotes : public VariantNotes {
 public:
  void configurationFailed(const char* configPath) override {
    failed += configPath + std::string(";");
  }
  std::string failed;
};

}  // namespace

TEST_F(ConfigReaderTest, NotesHearOfALineErrorBeforeItIsRaised) {
  FailureNotes notes;
  const Generator noting(out, err, nullptr, &notes);
  auto readWith = [&](const std::string& config) {
    writeFile("t.cfg", config);
    tables.clear();
    templates.clear();
    return errorOf([&] { noting.readConfiguration(tables, templates, "t.cfg", "t.htp", false); });
  };
  EXPECT_EQ("t.cfg(2): rossz language sor: Language en", readWith("a\nLanguage en\n"));
  EXPECT_EQ("t.cfg;", notes.failed);
  EXPECT_EQ("t.cfg(4): rossz adat: 'd'", readWith("a\nb\nc\nd\n"));
  EXPECT_EQ("t.cfg;t.cfg;", notes.failed);
  // A template's error, or a configuration read to its end, is no line error.
  EXPECT_EQ("nyitasi hiba: t.eng.htp", readWith("Language eng\n"));
  EXPECT_EQ("<no error>", readWith("a\nb\nc\n+d\n"));
  EXPECT_EQ("t.cfg;t.cfg;", notes.failed);
}

namespace {

// Reads t.cfg as a -utf8 run reads it.
class Utf8ConfigReaderTest : public ConfigReaderTest {
 protected:
  void readUtf8(const std::string& config) {
    writeFile("t.cfg", config);
    tables.clear();
    templates.clear();
    utf8.readConfiguration(tables, templates, "t.cfg", "t.htp", false);
  }

  const Generator utf8{out, err, nullptr, nullptr, false, true};
};

}  // namespace

TEST_F(Utf8ConfigReaderTest, TheWholeFileIsDecidedAndNoLineBecomesReferences) {
  // In UTF-8, a line of one special character stays UTF-8, and so does one
  // of many: no line is written with references.
  readUtf8(
      "k\xc3\xb6nyv.html\n"
      "\xc5\x90rszentmikl\xc3\xb3s Village Library\n"
      "x.hu\n"
      "+ar \xe2\x82\xac \xe2\x82\xac\xe2\x82\xac\n");
  EXPECT_EQ("k\xc3\xb6nyv.html", tables.at("").at("").text);
  EXPECT_EQ("\xc5\x90rszentmikl\xc3\xb3s Village Library", tables.at("").at("KONYVTARNEV").text);
  EXPECT_EQ("\xe2\x82\xac \xe2\x82\xac\xe2\x82\xac", tables.at("").at("ar").text);
  EXPECT_EQ("Feldolgozas: t.cfg\n", out.str());

  // In ISO 8859-2 the whole file is converted, also its line of UTF-8 shape.
  out.str("");
  readUtf8("k\xf6nyv.html\n\xc3\xa1\n\xf5r.hu\n");
  EXPECT_EQ("k\xc3\xb6nyv.html", tables.at("").at("").text);
  EXPECT_EQ("\xc4\x82\xc4\x84", tables.at("").at("KONYVTARNEV").text);
  EXPECT_EQ("http://\xc5\x91r.hu", tables.at("").at("KONYVTARURL").text);
  EXPECT_EQ("Feldolgozas: t.cfg\nvarnok: notice: file t.cfg has latin2 encoding\r\n", out.str());
}

TEST_F(Utf8ConfigReaderTest, NoticesFollowTheProgressLineInTheOrderFilesAreRead) {
  writeFile("t.htp", "$a \xe1\n");
  writeFile("t.eng.htp", "$a \xc3\xa1\n");
  writeFile("t.ger.htp", "\x84$a\x93\n");
  readUtf8("p.html\n\x96\nk.hu\nLanguage eng\np.html\nK\nk.hu\nLanguage ger\np.html\nK\nk.hu\n");
  EXPECT_EQ(
      "Feldolgozas: t.cfg\n"
      "varnok: notice: file t.cfg has windows-1250 encoding\r\n"
      "varnok: notice: file t.htp has latin2 encoding\r\n"
      "varnok: notice: file t.ger.htp has windows-1250 encoding\r\n",
      out.str());
  EXPECT_EQ("$a \xc3\xa1\n", templates.at(""));
  EXPECT_EQ("$a \xc3\xa1\n", templates.at("eng"));
  EXPECT_EQ("\xe2\x80\x9e$a\xe2\x80\x9c\n", templates.at("ger"));
  EXPECT_EQ("\xe2\x80\x93", tables.at("").at("KONYVTARNEV").text);
}

TEST_F(Utf8ConfigReaderTest, AByteOrderMarkIsDroppedBeforeTheFirstLine) {
  writeFile("t.eng.htp", "");
  readUtf8("\xEF\xBB\xBFLanguage eng\nindex.html\nK\nk.hu\n");
  EXPECT_EQ("index.html", tables.at("eng").at("").text);
  // A line error then has no mark to note.
  EXPECT_EQ("t.cfg(2): rossz language sor: Language en",
            errorAndNotesOf([&] { readUtf8("\xEF\xBB\xBF\xe1\nLanguage en\n"); }));
}

TEST_F(Utf8ConfigReaderTest, AReadFailureComesWhereItComesWithoutTheFlag) {
  const char* unreadable = "/proc/self/mem";
  if (!exists(unreadable)) GTEST_SKIP() << "no file that fails to read";
  // The template is read before the failure is told, as a run without -utf8
  // reads it before its lines.
  EXPECT_EQ("nyitasi hiba: nincs.htp", errorOf([&] {
              utf8.readConfiguration(tables, templates, unreadable, "nincs.htp", false);
            }));
  out.str("");
  const std::string withNotes = errorAndNotesOf(
      [&] { utf8.readConfiguration(tables, templates, unreadable, "t.htp", false); });
  const std::string prefix = std::string("olvasasi hiba: ") + unreadable + " | system error ";
  EXPECT_EQ(prefix, withNotes.substr(0, prefix.size()));
  EXPECT_EQ(std::string("Feldolgozas: ") + unreadable + "\n", out.str());
}

// The guess at a configuration's templates takes the language lines that the
// reader accepts, and nothing else.
TEST(LanguageCodesIn, TakesTheWellFormedLanguageLinesOnce) {
  const struct {
    std::string lines;
    std::vector<std::string> codes;
  } cases[] = {
      {"p.html\nK\nk.hu\n", {}},
      {"Language eng\np.html\nlanguage GER\n", {"eng", "ger"}},
      {"  LANGUAGE\t  eng  \nlanguage eng\nLanguage Eng\n", {"eng"}},
      {"# language fra\nlanguage fr\nlanguage fran\nlanguage f-a\nlanguages ita\n", {}},
      {"language eng x\nlanguage\n language pol", {"pol"}},
  };
  for (const auto& c : cases) EXPECT_EQ(c.codes, languageCodesIn(c.lines)) << c.lines;
}
