/*
 * Runs the whole driver in-process on made-up command lines and checks its exit status and what it
 * writes to its two streams, mostly as exact text including the line ends. Tests that need input
 * write small files first and name them by relative paths. Runs within one test share those files
 * and the output they leave, so their order matters where a later run expects unchanged pages. The
 * summary line is also tested alone, from counts filled in by hand.
 */
#include "run/driver.h"

#include <gtest/gtest.h>

#include <sstream>

#include "platform/platform.h"
#include "test_helpers.h"

namespace {

struct DriverRun {
  int status;
  std::string out;
  std::string err;
};

// The first argument stands for the program name, so real arguments begin at the second. The array
// has no null pointer after its last element; the driver must go by the count alone.
DriverRun runDriver(std::initializer_list<const char*> args) {
  std::vector<const char*> argv(args);
  std::ostringstream out, err;
  int status = runVarnok(static_cast<int>(argv.size()), argv.data(), out, err);
  return {status, out.str(), err.str()};
}

}  // namespace

using Driver = TempDirTest;

TEST_F(Driver, ArgumentErrorsEchoTheCommandLine) {
  DriverRun bad = runDriver({"gen", "-x"});
  EXPECT_EQ(1, bad.status);
  // The echoed command line ends in bare line feeds, while the messages after it end in "\r\n".
  // The flag is named without its dash, whereas the slash argument below keeps its slash.
  EXPECT_EQ("gen -x\n\nvarnok: rossz flag: x\r\nvarnok: note: see varnok -help\r\n", bad.err);
  EXPECT_EQ("", bad.out);
  DriverRun slash = runDriver({"gen", "/x"});
  EXPECT_EQ(1, slash.status);
  EXPECT_EQ("gen /x\n\nvarnok: rossz parameter: /x\r\nvarnok: note: see varnok -help\r\n",
            slash.err);
}

TEST_F(Driver, SlashHelpIsHelpWhereItStands) {
  // The help text is not spelled out here: this run supplies the text that the cases are compared
  // with.
  const DriverRun help = runDriver({"gen", "-help"});
  ASSERT_EQ(0, help.status);
  struct {
    std::initializer_list<const char*> args;
    bool help;
  } const cases[] = {
      {{"gen", "/?"}, true},          {{"gen", "/help"}, true},
      {{"gen", "/HELP", "-x"}, true}, {{"gen", "-cfg", "a;b", "/hElP"}, true},
      {{"gen", "-x", "/?"}, false},    // an error before it wins
      {{"gen", "-cfg", "/?"}, false},  // a value stays a value
      {{"gen", "/h"}, false},         {{"gen", "//?"}, false},
      {{"gen", "/?x"}, false},        {{"gen", "-/?"}, false},
  };
  for (const auto& c : cases) {
    const DriverRun run = runDriver(c.args);
    SCOPED_TRACE(*(c.args.begin() + 1));
    EXPECT_EQ(c.help ? 0 : 1, run.status);
    // Checked both ways, so a case that is not help must also not print the help text.
    EXPECT_EQ(c.help, run.out == help.out);
    if (c.help) {
      EXPECT_EQ("", run.err);
    }
  }
}

TEST_F(Driver, LastValueOfASettingWins) {
  writeFile("x.cfg", "p.html\n");
  writeFile("x.htp", "<p>\n");
  writeFile("b.csp", "/* KELL: b */\n.b\n{\n}\n");
  makeDir("out");
  // Neither a.csp nor www is created, so the run can succeed only if the later -csp and -output
  // replace the earlier ones instead of adding to them.
  DriverRun twice = runDriver({"gen", "-cfg", "x.cfg", "-htp", "x.htp", "-csp", "a.csp", "-csp",
                               "b.csp", "-output", "www", "-output", "out"});
  EXPECT_EQ(0, twice.status) << twice.err;
  EXPECT_TRUE(exists("out/b.css"));
}

TEST_F(Driver, ErrorsEndTheRunWithStatusOne) {
  writeFile("a.cfg", "p.html\n");
  writeFile("a.htp", "<p>\n");
  makeDir("www");
  DriverRun missing = runDriver({"gen", "-cfg", "a.cfg", "-htp", "a.htp", "-csp", "nincs.csp"});
  EXPECT_EQ(1, missing.status);
  EXPECT_EQ("varnok: nyitasi hiba: nincs.csp\r\nvarnok: note: No such file or directory\r\n",
            missing.err);
  // An error without a note is the line alone.
  DriverRun unpaired = runDriver({"gen", "-cfg", "a.cfg;b.cfg"});
  EXPECT_EQ(1, unpaired.status);
  EXPECT_EQ("varnok: parameter megadasi hiba\r\n", unpaired.err);
}

TEST_F(Driver, QuietSummaryOnlyWhenSomethingHappened) {
  writeFile("p.cfg", "p.html\n");
  writeFile("p.htp", "<p>\n");
  writeFile("p.csp", "/* KELL: p */\np\n{\n}\n");
  makeDir("www");
  const std::initializer_list<const char*> quiet = {"gen",   "-cfg", "p.cfg", "-htp",
                                                    "p.htp", "-csp", "p.csp", "-quiet"};
  // The driver prints paths with the platform's own separator, so the expected lines are built
  // with it.
  const std::string page = std::string("www") + platform::pathSeparator() + "p.html";
  const std::string css = std::string("www") + platform::pathSeparator() + "p.css";
  const DriverRun first = runDriver(quiet);
  EXPECT_EQ(0, first.status);
  EXPECT_EQ(" + " + page + " OK\r\n + " + css + " OK\r\n2 fajl: 2 irva, 0 maradt\r\n", first.out);
  // Nothing changed and nothing was said: not a byte, also under -check.
  const DriverRun second = runDriver(quiet);
  EXPECT_EQ("", second.out + second.err);
  const DriverRun checked =
      runDriver({"gen", "-cfg", "p.cfg", "-htp", "p.htp", "-csp", "p.csp", "-quiet", "-check"});
  // Status 0 and not 2, since the files from the first run are already up to date.
  EXPECT_EQ(0, checked.status);
  EXPECT_EQ("", checked.out + checked.err);
  // A line said is reason enough for the summary, and an error leaves it out.
  writeFile("p.htp", "<p>$nev x\n");
  const DriverRun warned =
      runDriver({"gen", "-cfg", "p.cfg", "-htp", "p.htp", "-csp", "p.csp", "-quiet", "-warn"});
  // Only the template changed, so the page is written again and the stylesheet kept: 1 + 1 = 2
  // files.
  EXPECT_EQ(" + " + page + " OK\r\n2 fajl: 1 irva, 1 maradt\r\n", warned.out);
  writeFile("p.cfg", "p.html\nK\nk.hu\nrossz\n");
  const DriverRun failed = runDriver(quiet);
  EXPECT_EQ(1, failed.status);
  EXPECT_EQ("", failed.out);
}

TEST(SummaryLine, NamesTheRemovalsOnlyWhereThereAreSome) {
  OutputCounts counts;
  counts.files = 15;
  counts.changed = 3;
  counts.kept = 12;
  EXPECT_EQ("15 fajl: 3 irva, 12 maradt\r\n", summaryLine(counts, false));
  EXPECT_EQ("15 fajl: 3 valtozna, 12 maradt\r\n", summaryLine(counts, true));
  // Removed files stay outside the total: it is still 15 = 3 + 12 with 2 removed.
  counts.removed = 2;
  EXPECT_EQ("15 fajl: 3 irva, 12 maradt, 2 torolve\r\n", summaryLine(counts, false));
  EXPECT_EQ("15 fajl: 3 valtozna, 12 maradt, 2 torolne\r\n", summaryLine(counts, true));
}
