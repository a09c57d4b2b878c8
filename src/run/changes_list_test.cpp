#include "run/changes_list.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "test_helpers.h"
#include "text/messages.h"
#include "text/string_utils.h"

namespace {

// `path` with the platform's separator for every "/".
std::string native(std::string path) {
  for (char& c : path) {
    if (c == '/') c = platform::pathSeparator();
  }
  return path;
}

// The path of `name` in `directory`, formed as the program forms a page's.
std::string pageIn(const std::string& directory, const std::string& name) {
  PathBuffer path;
  copyIntoPathBuffer(path, directory.c_str());
  platform::pathAppend(path, native(name).c_str());
  return path.str();
}

}  // namespace

TEST(ListedPath, IsThePathBelowTheOutputDirectory) {
  struct {
    const char* outputDir;
    const char* path;
    const char* listed;
  } const cases[] = {
      {"www", "www/index.html", "index.html"},
      {"www", "www/eng/index.html", "eng/index.html"},
      {"www/", "www/orbisk.css", "orbisk.css"},
      {"site/www", "site/www/ger/m.html", "ger/m.html"},
      {"www", "www/a..b.html", "a..b.html"},
      {"www", "www/..x/p.html", "..x/p.html"},
      // A page name with ".." may lead out of the output directory.
      {"www", "www/../x.html", ""},
      {"www", "www/../www/x.html", ""},
      {"www", "www/sub/../x.html", ""},
      {"www", "www/eng/..", ""},
      // What is not formed under the output directory is not in it.
      {"www", "other/index.html", ""},
      {"www", "wwwx/index.html", ""},
      {"www", "www", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(native(c.listed), listedPath(native(c.path), native(c.outputDir))) << c.path;
  }
  // The part of the output directory is found as the platform appends a
  // name to it, which may rewrite it.
  EXPECT_EQ("index.html", listedPath(pageIn(".", "index.html"), "."));
  EXPECT_EQ(native("eng/p.html"),
            listedPath(pageIn(native("./www"), "eng/p.html"), native("./www")));
}

using Changes = TempDirTest;

TEST_F(Changes, ListsTheChangedPathsOnceWithLineFeedsAlone) {
  makeDir("www/eng");
  const Messages messages(out, err, false);
  {
    ChangesList list("changes.txt", "www", messages);
    // The temporary file is there before anything is written.
    EXPECT_TRUE(exists("changes.txt.varnok-tmp"));
    EXPECT_FALSE(exists("changes.txt"));
    list.write({native("www/index.html"), native("www/eng/index.html"), native("www/index.html"),
                native("www/../up.html"), native("www/orbisk.css")});
  }
  EXPECT_EQ(native("index.html\neng/index.html\norbisk.css\n"), readFile("changes.txt"));
  EXPECT_FALSE(exists("changes.txt.varnok-tmp"));
  EXPECT_EQ("", err.str());
}

TEST_F(Changes, KeepsThePathsTheListHolds) {
  makeDir("www");
  writeFile("changes.txt", native("eng/index.html\r\nold.html\n\nold.html\n"));
  const Messages messages(out, err, false);
  ChangesList list("changes.txt", "www", messages);
  list.write({native("www/index.html"), native("www/eng/index.html"), native("www/old.html")});
  EXPECT_EQ(native("eng/index.html\nold.html\nindex.html\n"), readFile("changes.txt"));
}

TEST_F(Changes, ListStaysAsItWasWhereNothingIsAdded) {
  makeDir("www");
  const std::string held = native("eng/index.html\r\n");
  writeFile("changes.txt", held);
  const Messages messages(out, err, false);
  {
    ChangesList list("changes.txt", "www", messages);
    list.write({native("www/eng/index.html"), native("www/../up.html")});
  }
  EXPECT_EQ(held, readFile("changes.txt"));
  {
    ChangesList list("new.txt", "www", messages);
    list.write({});
  }
  EXPECT_FALSE(exists("new.txt"));
  // A run that ends before its list is written leaves it too.
  { ChangesList list("changes.txt", "www", messages); }
  EXPECT_EQ(held, readFile("changes.txt"));
  EXPECT_FALSE(exists("changes.txt.varnok-tmp"));
  EXPECT_FALSE(exists("new.txt.varnok-tmp"));
}

TEST_F(Changes, WarnsOfAListInsideTheOutputDirectory) {
  makeDir("www/eng");
  makeDir("site");
  // Under -quiet too: the warning is no finding.
  const Messages quiet(out, err, true);
  const char* const inside[] = {"www/changes.txt", "www/eng/changes.txt", "www/eng/../c.txt",
                                "site/../www/c.txt"};
  for (const char* file : inside) {
    err.str("");
    ChangesList list(native(file), "www", quiet);
    EXPECT_EQ("varnok: warning: " + native(file) +
                  ": is inside the output directory, so it is published with the pages\r\n",
              err.str());
  }
  const char* const outside[] = {"changes.txt", "site/changes.txt", "www/../c.txt"};
  for (const char* file : outside) {
    err.str("");
    ChangesList list(native(file), "www", quiet);
    EXPECT_EQ("", err.str()) << file;
  }
  // Decided by the directory itself, however its path is written.
  err.str("");
  const std::string absolute = std::filesystem::absolute("www").string();
  ChangesList list(native("www/a.txt"), absolute, quiet);
  EXPECT_NE("", err.str());
  EXPECT_EQ("", out.str());
}

TEST_F(Changes, AListThatCannotBeMadeEndsTheRunBeforeItWrites) {
  makeDir("www");
  makeDir("dir");
  makeDir("held.txt.varnok-tmp");
  const Messages messages(out, err, false);
  struct {
    const char* file;
    const char* error;
  } const cases[] = {
      {"missing/changes.txt", "nem irhato missing/changes.txt | No such file or directory"},
      {"dir", "nem irhato dir | Is a directory"},
      // Something of the user's at the temporary name.
      {"held.txt", "nem irhato held.txt"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(native(c.error),
              errorAndNotesOf([&] { ChangesList list(native(c.file), "www", messages); }));
  }
  EXPECT_FALSE(exists("missing"));
  EXPECT_FALSE(exists("dir.varnok-tmp"));
  EXPECT_TRUE(platform::pathIsDirectory("held.txt.varnok-tmp"));
}
