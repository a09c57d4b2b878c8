/*
 * Checks the exact bytes that Messages puts on its output and error streams. Two tests run tables
 * of kinds, with and without quiet, against string streams; another follows two error calls on one
 * pair of streams. The last one compares lists of pieces instead of joined text, so it also sees
 * how the bytes were divided into writes.
 */
#include "text/messages.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "test_helpers.h"

TEST(Messages, EachKindHasItsPrefixStreamAndQuietRule) {
  struct {
    MessageKind kind;
    bool quiet;
    // An empty string here is a check too: nothing may reach that stream, so a line sent to the
    // wrong one fails both comparisons.
    const char* out;
    const char* err;
  } cases[] = {
      {MessageKind::Error, false, "", "varnok: x\r\n"},
      {MessageKind::Error, true, "", "varnok: x\r\n"},
      {MessageKind::Note, false, "", "varnok: note: x\r\n"},
      {MessageKind::Note, true, "", "varnok: note: x\r\n"},
      {MessageKind::Warning, false, "", "varnok: warning: x\r\n"},
      {MessageKind::Warning, true, "", "varnok: warning: x\r\n"},
      {MessageKind::MinorWarning, false, "", "varnok: warning: x\r\n"},
      {MessageKind::MinorWarning, true, "", ""},
      {MessageKind::Notice, false, "varnok: notice: x\r\n", ""},
      {MessageKind::Notice, true, "", ""},
      {MessageKind::WaitNotice, false, "", "varnok: notice: x\r\n"},
      {MessageKind::WaitNotice, true, "", ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    Messages(out, err, c.quiet).say(c.kind, "x");
    // The kind is cast because a scoped enum does not convert to a number by itself; a failure
    // showing 3 means MinorWarning.
    EXPECT_EQ(c.out, out.str()) << static_cast<int>(c.kind) << " quiet " << c.quiet;
    EXPECT_EQ(c.err, err.str()) << static_cast<int>(c.kind) << " quiet " << c.quiet;
  }
}

TEST(Messages, AnErrorIsFollowedByItsNotesAlsoUnderQuiet) {
  for (bool quiet : {false, true}) {
    std::ostringstream out, err;
    const Messages messages(out, err, quiet);
    messages.error("nyitasi hiba: p.cfg", {"No such file or directory", "named by p.cfg(3): +a"});
    // Relies on the default empty notes, so it adds a single line after the three of the call
    // before.
    messages.error("parameter megadasi hiba");
    EXPECT_EQ("", out.str());
    EXPECT_EQ(
        "varnok: nyitasi hiba: p.cfg\r\n"
        "varnok: note: No such file or directory\r\n"
        "varnok: note: named by p.cfg(3): +a\r\n"
        "varnok: parameter megadasi hiba\r\n",
        err.str())
        << quiet;
  }
}

TEST(Messages, NotesGoWithTheirLine) {
  struct {
    MessageKind kind;
    bool quiet;
    const char* err;
  } cases[] = {
      {MessageKind::Warning, false, "varnok: warning: x\r\nvarnok: note: y\r\nvarnok: note: z\r\n"},
      {MessageKind::Warning, true, "varnok: warning: x\r\nvarnok: note: y\r\nvarnok: note: z\r\n"},
      {MessageKind::MinorWarning, false,
       "varnok: warning: x\r\nvarnok: note: y\r\nvarnok: note: z\r\n"},
      {MessageKind::MinorWarning, true, ""},
  };
  for (const auto& c : cases) {
    std::ostringstream out, err;
    // Two different notes show that their order is kept, not just that they are printed.
    Messages(out, err, c.quiet).say(c.kind, "x", {"y", "z"});
    EXPECT_EQ("", out.str());
    EXPECT_EQ(c.err, err.str()) << static_cast<int>(c.kind) << " quiet " << c.quiet;
  }
  std::ostringstream out, err;
  // The empty braces choose the overload with notes, which must then print the line alone.
  Messages(out, err, false).say(MessageKind::Warning, "x", {});
  EXPECT_EQ("varnok: warning: x\r\n", err.str());
}

TEST(Messages, EveryLineIsOneWrite) {
  // On a unit-buffered stream each write is flushed at once: a line written
  // in parts could be split by what another stream prints meanwhile.
  PieceBuffer outBuffer, errBuffer;
  std::ostream out(&outBuffer), err(&errBuffer);
  err.setf(std::ios::unitbuf);
  const Messages messages(out, err, false);
  messages.say(MessageKind::Warning, "file p.cfg makes no page");
  messages.say(MessageKind::Notice, "file a.txt has utf8 encoding");
  messages.error("foglalt: www", {"see varnok -help"});
  // Three pieces come from two calls: the warning is one, and the error and its note are written
  // separately. The notice said between them is expected on the other stream.
  EXPECT_EQ(
      (std::vector<std::string>{"varnok: warning: file p.cfg makes no page\r\n",
                                "varnok: foglalt: www\r\n", "varnok: note: see varnok -help\r\n"}),
      errBuffer.pieces);
  EXPECT_EQ(std::vector<std::string>{"varnok: notice: file a.txt has utf8 encoding\r\n"},
            outBuffer.pieces);
}
