// Reading inputs through the kept texts of a run: what a second reading of a
// file gives, and what makes it read the file again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "generator.h"
#include "platform/platform.h"
#include "run/checking_output.h"
#include "test_helpers.h"
#include "text/kept_texts.h"
#include "text/writing_output.h"

namespace {

namespace fs = std::filesystem;

// A UTF-8 text that a text file is taken as, and what reading it without
// -utf8 writes it as: ISO 8859-2 where it holds the character, else a
// character reference.
const char kUtf8[] = "\xc3\xa1rv\xc3\xadzt\xc5\xb1r\xc5\x91 \xe2\x82\xac\n";
const char kReferences[] = "\xe1rv\xedzt\xfbr\xf5 &#8364;\n";

class KeptInputs : public TempDirTest {
 protected:
  KeptInputs() { output.useKeptTexts(kept); }

  // Changes what the file at `path` holds in place: the file keeps its
  // identity, as an editor that writes over a file leaves it.
  static void overwrite(const std::string& path, const std::string& bytes) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    ASSERT_TRUE(file.is_open()) << path;
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(file.good());
  }

  std::string textOf(const Generator& reader, const char* path, InputKind kind,
                     bool mustExist = true) {
    return *reader.readPrepared(path, mustExist, kind).text;
  }

  std::shared_ptr<KeptTexts> kept = std::make_shared<KeptTexts>();
  WritingOutput output{out, false};
  Generator reader{out, err, &output};
};

TEST_F(KeptInputs, ASecondReadingOfTheSameFileByAnyPathTakesTheKeptText) {
  writeFile("t.htp", "elso\r\n");
  EXPECT_EQ("elso\n", textOf(reader, "t.htp", InputTemplate));
  overwrite("t.htp", "masik");
  EXPECT_EQ("elso\n", textOf(reader, "t.htp", InputTemplate));
  EXPECT_EQ("elso\n", textOf(reader, "./t.htp", InputTemplate)) << "another spelling";
  std::error_code linked;
  fs::create_hard_link("t.htp", "link.htp", linked);
  if (!linked) {
    EXPECT_EQ("elso\n", textOf(reader, "link.htp", InputTemplate)) << "a hard link";
  }
  // Another file is read, though it holds the same bytes.
  writeFile("u.htp", "elso\r\n");
  overwrite("u.htp", "mas ");
  EXPECT_EQ("mas\n", textOf(reader, "u.htp", InputTemplate));
  EXPECT_EQ(2u, kept->files());
}

TEST_F(KeptInputs, WithoutKeptTextsEveryReadingReadsTheDisk) {
  WritingOutput plain(out, false);
  const Generator unkept(out, err, &plain);
  writeFile("t.htp", "elso\n");
  EXPECT_EQ("elso\n", textOf(unkept, "t.htp", InputTemplate));
  overwrite("t.htp", "mas!\n");
  EXPECT_EQ("mas!\n", textOf(unkept, "t.htp", InputTemplate));
}

TEST_F(KeptInputs, EachKindIsPreparedFromTheOneReading) {
  writeFile("f.txt", kUtf8);
  const InputText asTextFile = reader.readPrepared("f.txt", true, InputTextFile);
  EXPECT_TRUE(asTextFile.takenAsUtf8);
  EXPECT_EQ(kUtf8, *asTextFile.read);
  EXPECT_EQ(kReferences, *asTextFile.text);
  overwrite("f.txt", "xxxxxxxxx\n");
  // The template of the same file is made from the text read before, not
  // converted, and its text is the one kept with it.
  const InputText asTemplate = reader.readPrepared("f.txt", true, InputTemplate);
  EXPECT_FALSE(asTemplate.takenAsUtf8);
  EXPECT_EQ(kUtf8, *asTemplate.text);
  EXPECT_EQ(asTemplate.read, asTemplate.text) << "shared, not copied";
  // Under -utf8 the same reading is decided: a kind of its own.
  writeFile("l.htp", "\xe1rv\xedz\n");
  const Generator utf8(out, err, &output, nullptr, false, true);
  EXPECT_EQ("\xe1rv\xedz\n", textOf(reader, "l.htp", InputTemplate));
  const InputText decided = utf8.readPrepared("l.htp", true, InputTemplate);
  EXPECT_EQ(DecidedIso8859_2, decided.decided);
  EXPECT_EQ("\xc3\xa1rv\xc3\xadz\n", *decided.text);
  EXPECT_EQ("\xe1rv\xedz\n", textOf(reader, "l.htp", InputTemplate));
}

TEST_F(KeptInputs, TheNoticesAreSaidOnEveryReading) {
  writeFile("l.htp", "\xe1rv\xedz\n");
  const Generator utf8(out, err, &output, nullptr, false, true);
  DecidedEncoding first = DecidedUtf8, second = DecidedUtf8;
  EXPECT_EQ("\xc3\xa1rv\xc3\xadz\n", utf8.readInput("l.htp", true, InputTemplate, &first));
  EXPECT_EQ("\xc3\xa1rv\xc3\xadz\n", utf8.readInput("./l.htp", true, InputTemplate, &second));
  EXPECT_EQ(DecidedIso8859_2, first);
  EXPECT_EQ(DecidedIso8859_2, second);
  // Each names the path it was read by.
  EXPECT_EQ(
      "varnok: notice: file l.htp has latin2 encoding\r\n"
      "varnok: notice: file ./l.htp has latin2 encoding\r\n",
      out.str());
  // The notice of a UTF-8 text file, said by the loader, and its text.
  writeFile("tpl/ful.m.def.txt", kUtf8);
  for (int reading = 0; reading < 2; ++reading) {
    LanguageTables tables;
    tables[""].emplace("m", PlaceholderValue("", KindMarker, OriginConfigured));
    out.str("");
    reader.loadTextFilePlaceholders(tables, "tpl", false);
    EXPECT_EQ(kReferences, tables.at("").at("m").text);
    EXPECT_NE(std::string::npos, out.str().find("has utf8 encoding")) << reading;
  }
}

TEST_F(KeptInputs, AConfigurationIsReadOnceWithoutItsByteOrderMark) {
  writeFile("t.htp", "$a\n");
  writeFile("t.cfg", "\xEF\xBB\xBFindex.html\nK\nk.hu\nhir x\n");
  // The mark is dropped before the first line, so the error is of the fourth
  // line as it stands.
  const std::string error = "t.cfg(4): rossz adat: 'hir x'";
  auto readIt = [&] {
    LanguageTables tables;
    TemplateTexts templates;
    reader.readConfiguration(tables, templates, "t.cfg", "t.htp", false);
  };
  EXPECT_EQ(error, errorAndNotesOf(readIt));
  overwrite("t.cfg", "index.html\nK\nk.hu\n+a b\n");
  EXPECT_EQ(error, errorAndNotesOf(readIt)) << "the kept lines";
}

TEST_F(KeptInputs, AWriteOrARemovalOfTheRunDropsTheFilesTexts) {
  writeFile("t.txt", "regi\n");
  platform::FileIdentity before;
  ASSERT_TRUE(platform::fileIdentity("t.txt", before));
  EXPECT_EQ("regi\n", textOf(reader, "t.txt", InputTextFile));
  reader.writeIfChanged("t.txt", "uj\n");
  EXPECT_EQ(nullptr, kept->readBack(before));
  EXPECT_EQ(0u, kept->files());
  EXPECT_EQ("uj\n", textOf(reader, "t.txt", InputTextFile));
  ASSERT_TRUE(platform::fileIdentity("t.txt", before));
  output.removeFile("t.txt");
  EXPECT_EQ(nullptr, kept->readBack(before));
  EXPECT_EQ("", textOf(reader, "t.txt", InputTextFile, false));
  EXPECT_EQ("nyitasi hiba: t.txt | No such file or directory",
            errorAndNotesOf([&] { textOf(reader, "t.txt", InputTextFile); }));
}

TEST_F(KeptInputs, AnOutputIsReadBackFromTheKeptReadingOfIt) {
  writeFile("www/s.css", "a { }\n");
  EXPECT_EQ("a { }\n", textOf(reader, "www/s.css", InputStylesheet));
  // Reading the stylesheet back before it is written takes what was read of
  // it, not the disk.
  overwrite("www/s.css", "b");
  EXPECT_EQ("a { }\n", reader.writeIfChanged("www/s.css", "a { }\n"));
  EXPECT_EQ(" + www/s.css maradt\r\n", out.str());
  EXPECT_EQ("b { }\n", readFile("www/s.css"));
}

TEST_F(KeptInputs, UnderCheckWhatTheRunWouldHaveLeftIsRead) {
  CheckingOutput checking(out, false, false);
  checking.useKeptTexts(kept);
  const Generator checker(out, err, &checking);
  writeFile("t.txt", "regi\n");
  EXPECT_EQ("regi\n", textOf(checker, "t.txt", InputTextFile));
  checker.writeIfChanged("t.txt", "uj\n");
  EXPECT_EQ("uj\n", textOf(checker, "t.txt", InputTextFile));
  EXPECT_EQ("uj\n", textOf(checker, "t.txt", InputTemplate));
  // The disk is as it was, and so is what was kept of it.
  platform::FileIdentity identity;
  ASSERT_TRUE(platform::fileIdentity("t.txt", identity));
  ASSERT_NE(nullptr, kept->readBack(identity));
  EXPECT_EQ("regi\n", *kept->readBack(identity));
  InputText none;
  EXPECT_FALSE(kept->find(identity, InputTemplate, false, none)) << "nothing kept of the view";
  checking.removeFile("t.txt");
  EXPECT_EQ("", textOf(checker, "t.txt", InputTextFile, false));
  EXPECT_EQ("nyitasi hiba: t.txt | No such file or directory",
            errorAndNotesOf([&] { textOf(checker, "t.txt", InputTextFile); }));
}

TEST_F(KeptInputs, AWritingPassGivenTheJudgingPassesTextsWritesFromThem) {
  CheckingOutput judge(out, false, false);
  judge.useKeptTexts(kept);
  const Generator judging(out, err, &judge);
  writeFile("t.htp", "megitelt\n");
  EXPECT_EQ("megitelt\n", textOf(judging, "t.htp", InputTemplate));
  overwrite("t.htp", "kozben!!!\n");
  WritingOutput writing(out, false);
  writing.useKeptTexts(judge.sharedKeptTexts());
  const Generator writer(out, err, &writing);
  EXPECT_EQ("megitelt\n", textOf(writer, "t.htp", InputTemplate));
  // Its own write is read as written.
  writer.writeIfChanged("t.htp", "irt\n");
  EXPECT_EQ("irt\n", textOf(writer, "t.htp", InputTemplate));
}

TEST_F(KeptInputs, AFileDroppedPastTheLimitIsReadAsItIsThen) {
  output.useKeptTexts(std::make_shared<KeptTexts>(25));
  writeFile("a.txt", "aaaaaaaaa\n");
  writeFile("b.txt", "bbbbbbbbb\n");
  writeFile("c.txt", "ccccccccc\n");
  textOf(reader, "a.txt", InputTextFile);
  textOf(reader, "b.txt", InputTextFile);
  textOf(reader, "a.txt", InputTextFile);
  textOf(reader, "c.txt", InputTextFile);  // b, used least recently, is dropped
  overwrite("a.txt", "AAAAAAAAA\n");
  overwrite("b.txt", "BBBBBBBBB\n");
  EXPECT_EQ("aaaaaaaaa\n", textOf(reader, "a.txt", InputTextFile));
  EXPECT_EQ("BBBBBBBBB\n", textOf(reader, "b.txt", InputTextFile));
}

TEST_F(KeptInputs, APathIsLookedAtOnceTillTheRunChangesWhatItFound) {
  makeDir("tpl");
  EXPECT_EQ("", textOf(reader, "tpl/m.txt", InputTextFile, false));
  writeFile("tpl/m.txt", "uj\n");
  EXPECT_EQ("", textOf(reader, "tpl/m.txt", InputTextFile, false)) << "found missing before";
  // A directory the run makes may hold what was missing.
  ASSERT_TRUE(output.makeDirectory("www"));
  EXPECT_EQ("uj\n", textOf(reader, "tpl/m.txt", InputTextFile, false));
  // A file the run makes, by whichever spelling, is found where it was
  // missing.
  EXPECT_EQ("", textOf(reader, "tpl/n.txt", InputTextFile, false));
  reader.writeIfChanged("tpl/./n.txt", "irt\n");
  EXPECT_EQ("irt\n", textOf(reader, "tpl/n.txt", InputTextFile, false));
  // And a file the run replaces is read as it left it, also through a link.
  writeFile("www/p.txt", "regi\n");
  std::error_code noLinks;
  fs::create_symlink(fs::absolute("www/p.txt"), "link.txt", noLinks);
  const char* through = noLinks ? "www/p.txt" : "link.txt";
  EXPECT_EQ("regi\n", textOf(reader, through, InputTextFile));
  reader.writeIfChanged("www/p.txt", "uj\n");
  EXPECT_EQ("uj\n", textOf(reader, through, InputTextFile));
}

TEST_F(KeptInputs, WhatAJudgingPassFoundMissingHidesNoFileOfTheRun) {
  CheckingOutput judge(out, false, false);
  judge.useKeptTexts(kept);
  const Generator judging(out, err, &judge);
  EXPECT_EQ("", textOf(judging, "p.txt", InputTextFile, false));
  EXPECT_EQ("", textOf(judging, "q.txt", InputTextFile, false));
  // What the check would have written is read as it would have left it.
  judging.writeIfChanged("p.txt", "megitelt\n");
  EXPECT_EQ("megitelt\n", textOf(judging, "p.txt", InputTextFile, false));
  WritingOutput writing(out, false);
  writing.useKeptTexts(judge.sharedKeptTexts());
  const Generator writer(out, err, &writing);
  EXPECT_EQ("", textOf(writer, "p.txt", InputTextFile, false)) << "the disk, as judged";
  writer.writeIfChanged("p.txt", "irt\n");
  writer.writeIfChanged("./q.txt", "masik\n");
  EXPECT_EQ("irt\n", textOf(writer, "p.txt", InputTextFile, false));
  EXPECT_EQ("masik\n", textOf(writer, "q.txt", InputTextFile, false));
}

TEST_F(KeptInputs, AConfigurationAndAnotherKindOfTheSameFileAreReadOnce) {
  const std::string lines = "index.html\nK\n\tk.hu \n";
  writeFile("a.cfg", lines);
  writeFile("b.cfg", lines);
  EXPECT_EQ("index.html\nK\nk.hu\n", textOf(reader, "a.cfg", InputTemplate));
  EXPECT_EQ("index.html\nK\nk.hu\n", *reader.readConfigurationText("b.cfg").prepared.text);
  overwrite("a.cfg", "xxxxxxxxxxxxxxxxx\n");
  overwrite("b.cfg", "xxxxxxxxxxxxxxxxx\n");
  const ConfigurationText fromTemplate = reader.readConfigurationText("a.cfg");
  EXPECT_EQ("index.html\nK\nk.hu\n", *fromTemplate.prepared.text);
  EXPECT_FALSE(fromTemplate.prepared.byteOrderMark);
  EXPECT_EQ("index.html\nK\nk.hu\n", textOf(reader, "b.cfg", InputTemplate));
  // Under -utf8 the configuration is decided from the same text.
  const Generator utf8(out, err, &output, nullptr, false, true);
  writeFile("l.cfg", "\xe1rv\xedz\n");
  EXPECT_EQ("\xe1rv\xedz\n", textOf(reader, "l.cfg", InputTemplate));
  overwrite("l.cfg", "xxxxxx\n");
  const ConfigurationText decided = utf8.readConfigurationText("l.cfg");
  EXPECT_EQ("\xc3\xa1rv\xc3\xadz\n", *decided.prepared.text);
  EXPECT_EQ(DecidedIso8859_2, decided.prepared.decided);
  // A text read with a byte order mark at its start does not tell whether
  // the bytes began with it: the configuration is read from its bytes.
  writeFile("m.cfg", "\xEF\xBB\xBFindex.html\n");
  EXPECT_EQ("\xEF\xBB\xBFindex.html\n", textOf(reader, "m.cfg", InputTemplate));
  overwrite("m.cfg", "\xEF\xBB\xBFmasik.html\n");
  const ConfigurationText marked = reader.readConfigurationText("m.cfg");
  EXPECT_EQ("masik.html\n", *marked.prepared.text);
  EXPECT_TRUE(marked.prepared.byteOrderMark);
  // Read as a configuration first, with its mark, a file reads as a
  // template as reading gives it.
  writeFile("n.cfg", "\xEF\xBB\xBF\tindex.html\n");
  EXPECT_EQ("index.html\n", *reader.readConfigurationText("n.cfg").prepared.text);
  overwrite("n.cfg", "xxxxxxxxxxxxxxx\n");
  EXPECT_EQ("\xEF\xBB\xBF\tindex.html\n", textOf(reader, "n.cfg", InputTemplate));
}

TEST_F(KeptInputs, TheEmptyFilesNoteIsTheReadingsOwn) {
  writeFile("tpl/ful.ures.def.txt", "");
  const std::string note = "varnok: note: " + (fs::path("tpl") / "ful.ures.def.txt").string() +
                           " is there but empty; an empty file counts as missing\r\n";
  for (int reading = 0; reading < 2; ++reading) {
    LanguageTables tables;
    tables[""].emplace("ures", PlaceholderValue("", KindMarker, OriginConfigured));
    tables[""].emplace("nincs", PlaceholderValue("", KindMarker, OriginConfigured));
    err.str("");
    out.str("");
    reader.loadTextFilePlaceholders(tables, "tpl", false);
    const std::string said = out.str() + err.str();
    EXPECT_NE(std::string::npos, said.find(note)) << reading << ": " << said;
    EXPECT_EQ(std::string::npos, said.find("ful.nincs.def.txt is there")) << reading;
    // The file that was read empty is empty for the rest of the run, as its
    // text is.
    overwrite("tpl/ful.ures.def.txt", "x");
  }
}

TEST_F(KeptInputs, UnderUtf8AConvertedStylesheetIsReadBackFromItsReading) {
  const Generator utf8(out, err, &output, nullptr, false, true);
  writeFile("www/s.css", "a\xe1 { }\n");
  EXPECT_EQ("a\xc3\xa1 { }\n", utf8.readInput("www/s.css", false, InputStylesheet));
  overwrite("www/s.css", "bbbbbbb");
  out.str("");
  EXPECT_EQ("a\xe1 { }\n", utf8.writeIfChanged("www/s.css", "a\xe1 { }\n"));
  EXPECT_EQ(" + www/s.css maradt\r\n", out.str());
}

}  // namespace
