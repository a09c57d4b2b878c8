/*
 * Runs Generator::loadTextFilePlaceholders on real files and compares the texts it leaves in the
 * tables, what it prints and what it throws. A test writes files under tpl, fills `tables` through
 * add, calls load and then reads textOf, `out` and `err`. Loading works in place: an entry's text
 * goes in as a configured file name, or empty for the default name, and comes out as the file's
 * content. A test that loads twice therefore clears and refills `tables` in between, while `out`
 * and `err` keep gathering. MissingTextNotes stands in for the notes the loader consults before it
 * warns of a missing text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>

#include "generator.h"
#include "platform/platform.h"
#include "test_helpers.h"
#include "text/string_utils.h"

namespace {

// `name` in the template directory, joined as the platform joins paths.
std::string inTpl(const std::string& name) {
  return "tpl" + std::string(1, platform::pathSeparator()) + name;
}

// gtest builds a new fixture for each test, so `tables` starts empty every time.
class TextFilePlaceholders : public TempDirTest {
 protected:
  // Loads `tables` from the template directory "tpl".
  void load(bool ignoreMissing = false, const EntrySources* sources = nullptr) {
    // A second call on the same entries would take the text just loaded for a configured file
    // name, because the loader overwrites value.text.
    generator.loadTextFilePlaceholders(tables, "tpl", ignoreMissing, sources);
  }
  // Uses at rather than [], so that a mistyped code or name throws instead of quietly adding an
  // empty entry that would compare equal to "".
  const std::string& textOf(const std::string& code, const std::string& name) {
    return tables.at(code).at(name).text;
  }
  // The origin defaults to OriginConfigured because the loader passes over entries of any other
  // origin. An empty `text` makes it look for the default name, as ful.info.def.eng.txt for info
  // in eng.
  void add(const std::string& code, const std::string& name, const std::string& text,
           PlaceholderKind kind, PlaceholderOrigin origin = OriginConfigured) {
    insertIfAbsent(tables[code], name, {text, kind, origin});
  }

  LanguageTables tables;
};

}  // namespace

TEST_F(TextFilePlaceholders, DefaultNamesPerLanguageWithoutFallback) {
  writeFile("tpl/ful.info.def.txt", "alap\r\n");
  writeFile("tpl/ful.info.def.eng.txt", "english");
  writeFile("tpl/ful.hir.def.txt", "hir");
  for (const char* code : {"", "eng"}) {
    add(code, "info", "", KindMarker);
    add(code, "hir", "", KindBlockWithMarker);
  }
  load();
  // Loaded lines end in a line feed alone: the "\r\n" of the first file loses its "\r", and
  // "english", written without a line end, gains one.
  EXPECT_EQ("alap\n", textOf("", "info"));
  EXPECT_EQ("english\n", textOf("eng", "info"));
  EXPECT_EQ("hir\n", textOf("", "hir"));
  EXPECT_EQ("", textOf("eng", "hir")) << "the base language's file is no fallback";
  // Only hir in eng lacks its file. No name was configured for it, so the loader warns instead of
  // throwing.
  EXPECT_EQ("varnok: warning: file " + inTpl("ful.hir.def.eng.txt") + " not found\r\n", err.str());
  EXPECT_EQ("", out.str());
}

TEST_F(TextFilePlaceholders, ConfiguredNamesMustExistUnlessIgnored) {
  writeFile("tpl/sub/notes.txt", "jegyzet\n");
  add("", "a", "sub/notes.txt", KindBlockWithMarker);
  load();
  EXPECT_EQ("jegyzet\n", textOf("", "a"));

  tables.clear();
  add("", "b", "nincs.txt", KindMarker);
  // A configured name is read as required unless ignoreMissing is set, so the missing file throws
  // here; the same entry loaded with true below ends up empty with a warning.
  EXPECT_EQ("nyitasi hiba: " + inTpl("nincs.txt"), errorOf([&] { load(); }));

  tables.clear();
  add("", "b", "nincs.txt", KindMarker);
  load(true);
  EXPECT_EQ("", textOf("", "b"));
  EXPECT_EQ("varnok: warning: file " + inTpl("nincs.txt") + " not found\r\n", err.str());
}

TEST_F(TextFilePlaceholders, WarningsForEmptyContents) {
  writeFile("tpl/ful.ures.def.txt", "");
  add("", "blokk", "", KindBlock);   // a block keeps its content: no warning
  add("", "nincs", "", KindAbsent);  // read although the template lacks it
  add("", "ures", "", KindMarker);   // an empty file counts as missing
  add("", "eng_nyelv", "", KindBlockWithMarker);
  load();
  EXPECT_EQ("", textOf("", "blokk"));
  // The warnings come in the order of the names in the table, not in the order of the add calls.
  // The missing file of blokk appears nowhere, since a KindBlock entry skips the warning.
  EXPECT_EQ("varnok: warning: file " + inTpl("ful.eng_nyelv.def.txt") +
                " not found\r\n"
                "varnok: warning: file " +
                inTpl("ful.nincs.def.txt") +
                " not found\r\n"
                "varnok: warning: file " +
                inTpl("ful.ures.def.txt") + " not found\r\n" +
                "varnok: note: " + inTpl("ful.ures.def.txt") +
                " is there but empty; an empty file counts as missing\r\n",
            err.str());
}

TEST_F(TextFilePlaceholders, AnEmptyFileIsNotedWhereItsWarningIsSaid) {
  writeFile("tpl/ful.used.def.txt", "");
  writeFile("tpl/ful.unused.def.txt", "");
  writeFile("tpl/blank.txt", " \n");  // reads as a line: not missing
  add("", "used", "", KindMarker);
  add("", "unused", "", KindAbsent);
  add("", "blank", "blank.txt", KindMarker);
  // This name is configured, so its file must exist; an empty file satisfies that. The file is
  // read for `used` as well, but whether a warning is said depends on the entry's kind, so the
  // expected text names it once.
  add("", "block", "ful.used.def.txt", KindBlock);  // an empty block says nothing
  const std::string note = " is there but empty; an empty file counts as missing\r\n";
  load();
  EXPECT_EQ("\n", textOf("", "blank"));
  EXPECT_EQ("varnok: warning: file " + inTpl("ful.unused.def.txt") + " not found\r\n" +
                "varnok: note: " + inTpl("ful.unused.def.txt") + note + "varnok: warning: file " +
                inTpl("ful.used.def.txt") + " not found\r\n" +
                "varnok: note: " + inTpl("ful.used.def.txt") + note,
            err.str());

  // -quiet leaves out the warning of a name that no template uses, and its
  // note with it.
  std::ostringstream quietOut, quietErr;
  // The fifth argument is the quiet switch. `unused` is KindAbsent in the only table, which makes
  // its message a MinorWarning; the note is passed in the same say call and so disappears with it.
  const Generator quiet(quietOut, quietErr, nullptr, nullptr, true);
  tables.clear();
  add("", "used", "", KindMarker);
  add("", "unused", "", KindAbsent);
  quiet.loadTextFilePlaceholders(tables, "tpl", false, nullptr);
  EXPECT_EQ("varnok: warning: file " + inTpl("ful.used.def.txt") + " not found\r\n" +
                "varnok: note: " + inTpl("ful.used.def.txt") + note,
            quietErr.str());
}

TEST_F(TextFilePlaceholders, Utf8FilesAreConvertedWithANotice) {
  writeFile("tpl/ful.u.def.txt", "\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91 \xe2\x82\xac\n");
  writeFile("tpl/ful.l.def.txt", "\xe1rv\xedzt\xfbr\xf5\n");  // ISO 8859-2: kept as it is
  add("", "u", "", KindMarker);
  add("", "l", "", KindMarker);
  load();
  // The accented letters each have a byte in ISO 8859-2, but the euro sign has none, so U+20AC is
  // written as its decimal reference, 8364.
  EXPECT_EQ("\xe1rv\xedzt\xfbr\xf5 &#8364;\n", textOf("", "u"));
  EXPECT_EQ("\xe1rv\xedzt\xfbr\xf5\n", textOf("", "l"));
  EXPECT_EQ("varnok: notice: file " + inTpl("ful.u.def.txt") + " has utf8 encoding\r\n", out.str());
  EXPECT_EQ("", err.str());
}

TEST_F(TextFilePlaceholders, AByteOrderMarkIsDroppedWhereTheFileIsConverted) {
  struct {
    const char* bytes;
    const char* text;
  } cases[] = {
      {"\xef\xbb\xbf\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91\n", "\xe1rv\xedzt\xfbr\xf5\n"},
      // A mark later in the text is a character of it.
      {"\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91\xef\xbb\xbf\n", "\xe1rv\xedzt\xfbr\xf5&#65279;\n"},
      // Not converted: the file goes into the page as it is, its mark too.
      {"\xef\xbb\xbf\xe1rv\xedzt\n", "\xef\xbb\xbf\xe1rv\xedzt\n"},
      {"\xef\xbb\xbfinfo\n", "\xef\xbb\xbfinfo\n"},
  };
  for (const auto& c : cases) {
    writeFile("tpl/ful.m.def.txt", c.bytes);
    // The entry now holds the previous case's content, which would be taken for a file name; it
    // has to be added anew with an empty text.
    tables.clear();
    add("", "m", "", KindMarker);
    load();
    EXPECT_EQ(c.text, textOf("", "m")) << testing::PrintToString(c.bytes);
  }
}

TEST_F(TextFilePlaceholders, OtherEntriesReadNoFile) {
  add("", "", "index.html", KindFileName, OriginFileName);
  add("", "KONYVTARNEV", "Konyvtar", KindDollar);
  add("", "IndexKihagy", "a b", KindMarker);
  add("", "cim", "cim.txt", KindDollar);
  add("", "menu", "", KindBlock, OriginDiscovered);
  const LanguageTables before = tables;
  load();
  // Each entry is passed over for its own reason: a file name or discovered origin, a dollar kind,
  // or the name of the option list, whose KindMarker alone would have it read. Had cim been read,
  // the missing cim.txt would have thrown.
  EXPECT_EQ(before, tables);
  EXPECT_EQ("", out.str() + err.str());
}

TEST_F(TextFilePlaceholders, AnErrorAboutAFileThatAPlusLineNamesNotesTheLine) {
  const std::string htp = inTpl("p.htp");
  EntrySources sources;
  sources.configPath = "p.cfg";
  // The base template's path; for eng the note puts the code before the extension, so p.htp
  // becomes p.eng.htp.
  sources.templatePath = htp;
  sources.lines[""]["hir"] = {4, "+hir hir.txt"};
  sources.lines[""]["nyitva"] = {5, "+nyitva Hetfo-pentek 9-17"};
  sources.lines["eng"]["nyitva"] = {9, "+nyitva Mon-Fri 9-17"};
  // This line must not show up in any expected error: info has no configured value, so the loader
  // adds no note even though a line is known.
  sources.lines[""]["info"] = {6, "+info"};
  makeDir("tpl/ful.info.def.txt");
  const std::string longName(300, 'x');
  struct Case {
    const char* code;
    const char* name;
    const char* text;
    PlaceholderKind kind;
    std::string error;
  };
  const Case cases[] = {
      {"", "hir", "hir.txt", KindMarker,
       "nyitasi hiba: " + inTpl("hir.txt") +
           " | No such file or directory | named by p.cfg(4): +hir hir.txt"},
      // A name that the template does not use: the value is taken as a file
      // name, which the note explains.
      {"", "nyitva", "Hetfo-pentek 9-17", KindAbsent,
       "nyitasi hiba: " + inTpl("Hetfo-pentek 9-17") +
           " | No such file or directory | named by p.cfg(5): +nyitva Hetfo-pentek 9-17; " + htp +
           " does not use $nyitva, so its value is read as a file name"},
      {"eng", "nyitva", "Mon-Fri 9-17", KindAbsent,
       "nyitasi hiba: " + inTpl("Mon-Fri 9-17") +
           " | No such file or directory | named by p.cfg(9): +nyitva Mon-Fri 9-17; " +
           inTpl("p.eng.htp") + " does not use $nyitva, so its value is read as a file name"},
      // A file of the default name is named by no line.
      {"", "info", "", KindMarker,
       "nyitasi hiba: " + inTpl("ful.info.def.txt") + " | Is a directory"},
      // Nor is an entry that no "+" line set.
      {"", "other", "other.txt", KindMarker,
       "nyitasi hiba: " + inTpl("other.txt") + " | No such file or directory"},
      // Without the system's reason the line is the first note.
      {"", "hir", longName.c_str(), KindMarker, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Entries left from the case before would be loaded too and could throw first.
    tables.clear();
    add(c.code, c.name, c.text, c.kind);
    std::string expected = c.error;
    if (expected.empty()) {
      PathBuffer tpl;
      copyIntoPathBuffer(tpl, "tpl");
      // pathAppend's own message is taken as the expected one. It throws inside the loader's try
      // block before any file is opened, so the line is still noted. The note quotes the line
      // stored in `sources`, not the long value in the table.
      expected = errorOf([&] { platform::pathAppend(tpl, longName.c_str()); }) +
                 " | named by p.cfg(4): +hir hir.txt";
    }
    EXPECT_EQ(expected, errorAndNotesOf([&] { load(false, &sources); }));
  }
  // Without the sources no line is known.
  tables.clear();
  add("", "hir", "hir.txt", KindMarker);
  EXPECT_EQ("nyitasi hiba: " + inTpl("hir.txt") + " | No such file or directory",
            errorAndNotesOf([&] { load(); }));
}

TEST_F(TextFilePlaceholders, ADirectoryInTheWayIsAnError) {
  makeDir("tpl/ful.info.def.txt");
  add("", "info", "", KindMarker);
  // A default file may be missing, but a directory of that name is not a missing file: the load
  // throws instead of leaving the text empty.
  EXPECT_EQ("nyitasi hiba: " + inTpl("ful.info.def.txt"), errorOf([&] { load(); }));
}

TEST_F(TextFilePlaceholders, UnderUtf8EachFileIsDecidedAndKeptAsUtf8) {
  // The literal is split before 18 because a hex escape takes every hex digit that follows, so
  // "\x93" and "18" would run together.
  writeFile("tpl/ful.a.def.txt",
            "\xe2\x82\xac 14\xe2\x80\x93"
            "18\n");  // two characters only
  writeFile("tpl/ful.b.def.txt", "\xef\xbb\xbf\xc5\x91sz\n");
  writeFile("tpl/ful.c.def.txt", "\xf5sz\n");
  writeFile("tpl/ful.d.def.txt", "\x84x\x93 &#8364;\n");
  for (const char* name : {"a", "b", "c", "d", "e"}) add("", name, "", KindMarker);
  // The sixth argument turns UTF-8 on.
  const Generator utf8(out, err, nullptr, nullptr, false, true);
  utf8.loadTextFilePlaceholders(tables, "tpl", false);
  EXPECT_EQ(
      "\xe2\x82\xac 14\xe2\x80\x93"
      "18\n",
      textOf("", "a"));
  EXPECT_EQ("\xc5\x91sz\n", textOf("", "b"));
  // The byte F5 is read as latin2, where it is U+0151, and is kept as the two bytes C5 91.
  EXPECT_EQ("\xc5\x91sz\n", textOf("", "c"));
  EXPECT_EQ("\xe2\x80\x9ex\xe2\x80\x9c &#8364;\n", textOf("", "d")) << "a typed reference stays";
  // The files that were already UTF-8, a and b, bring no notice; only those converted from another
  // encoding do.
  EXPECT_EQ("varnok: notice: file " + inTpl("ful.c.def.txt") +
                " has latin2 encoding\r\n"
                "varnok: notice: file " +
                inTpl("ful.d.def.txt") + " has windows-1250 encoding\r\n",
            out.str());
  EXPECT_EQ("varnok: warning: file " + inTpl("ful.e.def.txt") + " not found\r\n", err.str());
}

namespace {

// Notes that record what the loader asks of each missing text, and explain
// the files of the names `explained`.
class MissingTextNotes : public VariantNotes {
 public:
  explicit MissingTextNotes(NameSet explained) : explained_(std::move(explained)) {}
  bool textFileMissing(const std::string& code, const std::string& name,
                       PlaceholderKind kind) override {
    // The kind is recorded as its number, so the expected strings depend on the order of the
    // PlaceholderKind values.
    asked += code + ":" + name + ":" + std::to_string(kind) + ";";
    // True makes the loader leave out its warning. Only the name is looked up, so one explained
    // name covers every language.
    return explained_.count(name) != 0;
  }
  std::string asked;

 private:
  const NameSet explained_;
};

}  // namespace

TEST_F(TextFilePlaceholders, TheNotesHearOfEachMissingTextAndMayExplainIt) {
  writeFile("tpl/ful.ures.def.txt", "");
  writeFile("tpl/ful.van.def.txt", "van\n");
  add("", "eng_nyelv", "", KindAbsent);
  add("eng", "eng_nyelv", "", KindAbsent);
  add("", "ures", "", KindMarker);
  add("", "van", "", KindMarker);
  add("", "blokk", "", KindBlock);  // no warning, so nothing to hear
  add("", "cim", "", KindDollar);   // reads no file
  MissingTextNotes notes({"eng_nyelv", "ures"});
  const Generator asking(out, err, nullptr, &notes);
  asking.loadTextFilePlaceholders(tables, "tpl", false, nullptr);
  // Each item is code:name:kind, the base language with its empty code first. `van` is not asked
  // about because its file has content.
  EXPECT_EQ(":eng_nyelv:0;:ures:2;eng:eng_nyelv:0;", notes.asked);
  // The warnings explained are left out, the empty file's note with them;
  // the entries are empty all the same.
  EXPECT_EQ("", err.str());
  EXPECT_EQ("", textOf("", "ures"));
  EXPECT_EQ("van\n", textOf("", "van"));

  // Notes that explain nothing leave every warning as it was.
  err.str("");
  MissingTextNotes none({});
  const Generator plain(out, err, nullptr, &none);
  tables.clear();
  add("", "ures", "", KindMarker);
  plain.loadTextFilePlaceholders(tables, "tpl", false, nullptr);
  EXPECT_EQ("varnok: warning: file " + inTpl("ful.ures.def.txt") + " not found\r\n" +
                "varnok: note: " + inTpl("ful.ures.def.txt") +
                " is there but empty; an empty file counts as missing\r\n",
            err.str());
  // The notes are asked even when they explain nothing; their answer of false is what lets the
  // warning through.
  EXPECT_EQ(":ures:2;", none.asked);
}
