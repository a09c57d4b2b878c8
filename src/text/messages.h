// What the program says to its user besides its progress and file lines: its
// errors, warnings and notices, each one line that begins with the program's
// name. This is their one home: a caller names the kind of line it has to
// say, and the home gives the line its prefix, its stream and its line end,
// and leaves it out where -quiet asks for that. No caller asks whether the run
// is quiet before it says something.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The kinds of line, each with its prefix and stream; the run's output stream
// is "out", its error stream "err".
enum class MessageKind {
  // "varnok: " + text on err: a line that ends the run with a failure (an
  // error, or the count of findings for which -strict wrote nothing).
  Error,
  // "varnok: note: " + text on err: a line that tells more of the error before
  // it.
  Note,
  // "varnok: warning: " + text on err: a problem; always printed.
  Warning,
  // "varnok: warning: " + text on err, left out under -quiet: a warning of
  // something that changes no page and would only repeat on every run (the
  // $KONYVTARURL in force, the missing file of a name no template uses).
  MinorWarning,
  // "varnok: notice: " + text on out, beside the progress lines, left out
  // under -quiet: what the run found in what it read.
  Notice,
  // "varnok: notice: " + text on err, left out under -quiet: why the run
  // stands still (it waits for another run's lock).
  WaitNotice,
};

class Messages {
 public:
  // Says the lines of the run on `out` and `err`; `quiet` is -quiet.
  Messages(std::ostream& out, std::ostream& err, bool quiet)
      : out_(out), err_(err), quiet_(quiet) {}

  // Prints `text` as a line of `kind`, ended by "\r\n", or nothing where
  // -quiet leaves that kind out. Every line is one write: the error stream is
  // unit-buffered, and a run may say many thousand lines.
  void say(MessageKind kind, const std::string& text) const;

  // Prints the line of `text` as say does, and then each of `notes` as a
  // note; where -quiet leaves the line out, its notes go with it.
  void say(MessageKind kind, const std::string& text, const std::vector<std::string>& notes) const;

  // Prints the error line of `message`, and then each of `notes` as a note.
  void error(const std::string& message, const std::vector<std::string>& notes = {}) const;

 private:
  std::ostream& out_;
  std::ostream& err_;
  const bool quiet_;
};
