// The contract of the output seam (output_files.h), held by both outputs: one
// table of cases, each run through a WritingOutput and through a
// CheckingOutput. Both must end in the same error line and notes, print the
// same lines (but for the word of a changed file: " OK" in a run,
// " valtozna" in a check, and of a removed one: " torolve", " torolne"),
// count the same and report the same changed paths, and afterwards find no
// file at a path they removed; the run leaves the tree the row tells, the
// check leaves it byte for byte as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

#include "generator.h"
#include "platform/platform.h"
#include "run/checking_output.h"
#include "test_helpers.h"
#include "text/writing_output.h"

namespace {

namespace fs = std::filesystem;

// What a snapshot of the tree holds for a directory; a file's entry is its
// bytes.
const char kDirectory[] = "<directory>";

struct ContractCase {
  const char* name;
  std::vector<std::string> dirs;             // made before the run
  std::map<std::string, std::string> files;  // path -> bytes, before the run
  std::vector<std::string> readOnly;         // made read-only before the run
  std::vector<std::string> languages;        // whose pages are written, "" the base
  std::vector<std::string> removals;         // removed through the output after that
  std::string error;                         // the error and its notes, " | " between
  // "{w}": the word of a changed file, "{r}": of a removed one.
  std::string lines;
  OutputCounts counts;
  // What the run leaves otherwise than it was: a file's text as the run's
  // text stream writes it, kDirectory, or nothing where it was removed.
  std::map<std::string, std::optional<std::string>> written;
};

// Every page of a row: its language's template, which expands to itself.
std::string pageOf(const std::string& code) {
  return "<p>" + (code.empty() ? std::string("hu") : code) + "</p>\n";
}

const char kOld[] = "<p>regi</p>\n";

// Why nothing can be made under a file: Windows names it as a missing path.
#ifdef _WIN32
const std::string kUnderAFile = "No such file or directory";
#else
const std::string kUnderAFile = "Not a directory";
#endif

const ContractCase kCases[] = {
    {"NewPage",
     {"www"},
     {},
     {},
     {""},
     {},
     "<no error>",
     " + www/p.html {w}\r\n",
     {1, 1, 0},
     {{"www/p.html", pageOf("")}}},
    {"ChangedPage",
     {},
     {{"www/p.html", kOld}},
     {},
     {""},
     {},
     "<no error>",
     " + www/p.html {w}\r\n",
     {1, 1, 0},
     {{"www/p.html", pageOf("")}}},
    // Read back, CR LF and trailing blanks are the same text.
    {"UnchangedPage",
     {},
     {{"www/p.html", "<p>hu</p>  \r\n"}},
     {},
     {""},
     {},
     "<no error>",
     " + www/p.html maradt\r\n",
     {1, 0, 1},
     {}},
    {"LeftoverBesideAChangedPage",
     {},
     {{"www/p.html", kOld}, {"www/.varnok-tmp", "<p>fel"}},
     {},
     {""},
     {},
     "<no error>",
     " + www/p.html {w}\r\n",
     {1, 1, 0},
     {{"www/p.html", pageOf("")}, {"www/.varnok-tmp", std::nullopt}}},
    {"LeftoverBesideAnUnchangedPage",
     {},
     {{"www/p.html", pageOf("")}, {"www/.varnok-tmp", "<p>fel"}},
     {},
     {""},
     {},
     "<no error>",
     " + www/p.html maradt\r\n",
     {1, 0, 1},
     {{"www/.varnok-tmp", std::nullopt}}},
    {"LanguageDirectoryToMake",
     {"www"},
     {},
     {},
     {"", "eng"},
     {},
     "<no error>",
     " + www/p.html {w}\r\n + www/eng/p.html {w}\r\n",
     {2, 2, 0},
     {{"www/p.html", pageOf("")}, {"www/eng", kDirectory}, {"www/eng/p.html", pageOf("eng")}}},
    {"MissingOutputDirectory",
     {},
     {},
     {},
     {""},
     {},
     "nem irhato www/p.html | No such file or directory",
     "",
     {0, 0, 0},
     {}},
    {"MissingOutputDirectoryOfALanguage",
     {},
     {},
     {},
     {"eng"},
     {},
     "dir. letrehozas hiba: www/eng | No such file or directory",
     "",
     {0, 0, 0},
     {}},
    {"ReadOnlyChangedPage",
     {},
     {{"www/p.html", kOld}},
     {"www/p.html"},
     {""},
     {},
     "nem irhato www/p.html | Permission denied",
     "",
     {0, 0, 0},
     {}},
    // Nothing is written where nothing changes.
    {"ReadOnlyUnchangedPage",
     {},
     {{"www/p.html", pageOf("")}},
     {"www/p.html"},
     {""},
     {},
     "<no error>",
     " + www/p.html maradt\r\n",
     {1, 0, 1},
     {}},
    {"ReadOnlyOutputDirectoryOfALanguage",
     {"www"},
     {},
     {"www"},
     {"eng"},
     {},
     "dir. letrehozas hiba: www/eng | Permission denied",
     "",
     {0, 0, 0},
     {}},
    {"DirectoryAtThePage",
     {"www/p.html"},
     {},
     {},
     {""},
     {},
     "nyitasi hiba: www/p.html | Is a directory",
     "",
     {0, 0, 0},
     {}},
    // Something of the user's at the temporary name: no call of the system
    // failed, so there is no reason to tell.
    {"DirectoryAtTheTemporaryName",
     {"www/.varnok-tmp"},
     {{"www/p.html", kOld}},
     {},
     {""},
     {},
     "nem irhato www/p.html",
     "",
     {0, 0, 0},
     {}},
    {"FileAtALanguageDirectory",
     {},
     {{"www/eng", "not a directory\n"}},
     {},
     {"", "eng"},
     {},
     "dir. letrehozas hiba: www/eng | File exists",
     " + www/p.html {w}\r\n",
     {1, 1, 0},
     {{"www/p.html", pageOf("")}}},
    {"FileAsTheOutputDirectory",
     {},
     {{"www", "not a directory\n"}},
     {},
     {""},
     {},
     "nem irhato www/p.html | " + kUnderAFile,
     "",
     {0, 0, 0},
     {}},
    {"FileAsTheOutputDirectoryOfALanguage",
     {},
     {{"www", "not a directory\n"}},
     {},
     {"eng"},
     {},
     "dir. letrehozas hiba: www/eng | " + kUnderAFile,
     "",
     {0, 0, 0},
     {}},
    {"RemovedPage",
     {},
     {{"www/old.html", kOld}},
     {},
     {""},
     {"www/old.html"},
     "<no error>",
     " + www/p.html {w}\r\n - www/old.html {r}\r\n",
     {1, 1, 0, 1},
     {{"www/p.html", pageOf("")}, {"www/old.html", std::nullopt}}},
    // The directory that the removal leaves empty stays.
    {"RemovedPageOfALanguage",
     {},
     {{"www/ger/p.html", kOld}},
     {},
     {""},
     {"www/ger/p.html"},
     "<no error>",
     " + www/p.html {w}\r\n - www/ger/p.html {r}\r\n",
     {1, 1, 0, 1},
     {{"www/p.html", pageOf("")}, {"www/ger/p.html", std::nullopt}}},
    {"PageWrittenThenRemoved",
     {"www"},
     {},
     {},
     {""},
     {"www/p.html"},
     "<no error>",
     " + www/p.html {w}\r\n - www/p.html {r}\r\n",
     {1, 1, 0, 1},
     {{"www/p.html", std::nullopt}}},
    {"MissingPageToRemove",
     {"www"},
     {},
     {},
     {},
     {"www/old.html"},
     "nem torolheto: www/old.html | No such file or directory",
     "",
     {0, 0, 0, 0},
     {}},
    {"PageRemovedTwice",
     {},
     {{"www/old.html", kOld}},
     {},
     {},
     {"www/old.html", "www/old.html"},
     "nem torolheto: www/old.html | No such file or directory",
     " - www/old.html {r}\r\n",
     {0, 0, 0, 1},
     {{"www/old.html", std::nullopt}}},
    // Only a plain file is removed; no call of the system failed to say why.
    {"DirectoryAtThePageToRemove",
     {"www/old.html"},
     {},
     {},
     {},
     {"www/old.html"},
     "nem torolheto: www/old.html",
     "",
     {0, 0, 0, 0},
     {}},
    {"ReadOnlyDirectoryOfAPageToRemove",
     {},
     {{"www/ger/p.html", kOld}},
     {"www/ger"},
     {},
     {"www/ger/p.html"},
     "nem torolheto: www/ger/p.html | Permission denied",
     "",
     {0, 0, 0, 0},
     {}},
#ifdef _WIN32
    // Windows does not remove a read-only file.
    {"ReadOnlyPageToRemove",
     {},
     {{"www/old.html", kOld}},
     {"www/old.html"},
     {},
     {"www/old.html"},
     "nem torolheto: www/old.html | Permission denied",
     "",
     {0, 0, 0, 0},
     {}},
#else
    // Removing a file is a change of its directory, not of the file.
    {"ReadOnlyPageToRemove",
     {},
     {{"www/old.html", kOld}},
     {"www/old.html"},
     {},
     {"www/old.html"},
     "<no error>",
     " - www/old.html {r}\r\n",
     {0, 0, 0, 1},
     {{"www/old.html", std::nullopt}}},
#endif
};

enum OutputKind { Writing, Checking };

using ContractParam = std::tuple<ContractCase, OutputKind>;

// `text` with the platform's separator for every "/", as the program forms
// its paths.
std::string onPlatform(std::string text) {
  for (char& c : text) {
    if (c == '/') c = platform::pathSeparator();
  }
  return text;
}

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at)) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
  return text;
}

// The paths of the lines of changed and removed files in `lines`, in their
// order, as the platform forms them.
std::vector<std::string> changedPathsOf(const std::string& lines) {
  std::vector<std::string> paths;
  for (std::size_t start = 0; start < lines.size();) {
    const std::size_t end = lines.find("\r\n", start);
    const std::string line = lines.substr(start, end - start);
    start = end + 2;
    const std::size_t word = line.rfind(' ');
    const std::string ending = line.substr(word + 1);
    if (ending == "{w}" || ending == "{r}") paths.push_back(onPlatform(line.substr(3, word - 3)));
  }
  return paths;
}

// Shows a row by its name where a comparison fails.
void PrintTo(const ContractCase& row, std::ostream* os) {
  *os << row.name;
}

class OutputContract : public TempDirTest, public testing::WithParamInterface<ContractParam> {
 protected:
  // Every entry under the current directory: a directory as kDirectory, a
  // file as its bytes, by its path with "/" between components.
  static std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> tree;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(".")) {
      const std::string path = entry.path().lexically_relative(".").generic_string();
      tree[path] = entry.is_directory() ? std::string(kDirectory) : readFile(entry.path().string());
    }
    return tree;
  }

  void TearDown() override {
    // Write access back, so that the test's directory can be removed
    // wherever a read-only mark would keep its entries.
    std::error_code ignored;
    for (const std::string& path : std::get<0>(GetParam()).readOnly) {
      fs::permissions(path, fs::perms::owner_write, fs::perm_options::add, ignored);
    }
    TempDirTest::TearDown();
  }
};

TEST_P(OutputContract, BothOutputsTellTheSame) {
  const ContractCase& row = std::get<0>(GetParam());
  const bool checking = std::get<1>(GetParam()) == Checking;
  for (const std::string& dir : row.dirs) makeDir(dir);
  for (const auto& [path, bytes] : row.files) writeFile(path, bytes);
  for (const std::string& path : row.readOnly) {
    fs::permissions(path, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const bool stillWritable = fs::is_directory(path) ? platform::mayAddEntries(path)
                                                      : platform::isWritableFile(path.c_str());
    // The superuser may write anyway, and Windows lets a directory take new
    // entries whatever its read-only mark says: nothing to show then.
    if (stillWritable) GTEST_SKIP() << "this user may write to " << path;
  }
  LanguageTables tables;
  TemplateTexts templates;
  for (const std::string& code : row.languages) {
    insertIfAbsent(tables[code], "", {"p.html", KindFileName, OriginFileName});
    templates[code] = pageOf(code);
  }
  const std::map<std::string, std::string> before = snapshot();

  WritingOutput writing(out, false);
  CheckingOutput check(out, false, false);
  OutputFiles& output = checking ? static_cast<OutputFiles&>(check) : writing;
  const Generator generator(out, err, &output);
  EXPECT_EQ(onPlatform(row.error), errorAndNotesOf([&] {
              generator.writePages(tables, "www", "p.html", templates);
              for (const std::string& path : row.removals)
                output.removeFile(onPlatform(path).c_str());
            }));
  const std::string lines = replaced(replaced(row.lines, "{w}", checking ? "valtozna" : "OK"),
                                     "{r}", checking ? "torolne" : "torolve");
  EXPECT_EQ(onPlatform(lines), out.str());
  EXPECT_EQ("", err.str());
  EXPECT_EQ(row.counts.files, output.counts().files);
  EXPECT_EQ(row.counts.changed, output.counts().changed);
  EXPECT_EQ(row.counts.kept, output.counts().kept);
  EXPECT_EQ(row.counts.removed, output.counts().removed);
  EXPECT_EQ(changedPathsOf(row.lines), output.changedPaths());
  // What was removed is gone for the later reads of the run.
  for (const std::string& path : row.removals) {
    if (row.error != "<no error>") break;
    const std::string native = onPlatform(path);
    EXPECT_EQ("", output.readText(native.c_str(), false));
    EXPECT_EQ("nyitasi hiba: " + native + " | No such file or directory",
              errorAndNotesOf([&] { output.readText(native.c_str(), true); }));
  }

  std::map<std::string, std::string> expected = before;
  if (!checking) {
    for (const auto& [path, content] : row.written) {
      if (!content) {
        expected.erase(path);
      } else {
        expected[path] = *content == kDirectory ? *content : platform::textStreamBytes(*content);
      }
    }
  }
  EXPECT_EQ(expected, snapshot());
}

INSTANTIATE_TEST_SUITE_P(Table, OutputContract,
                         testing::Combine(testing::ValuesIn(kCases),
                                          testing::Values(Writing, Checking)),
                         [](const testing::TestParamInfo<ContractParam>& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) == Checking ? "_Checking" : "_Writing");
                         });

}  // namespace
