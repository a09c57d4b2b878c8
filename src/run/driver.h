// The run driver: reads the command line, runs the page variants and reports
// the one error that may end the run.
#pragma once

#include <iosfwd>
#include <string>

#include "output_files.h"

// Runs varnok with the command line `argv[0..argc)`, writing progress and
// result lines to `out` and diagnostics to `err`. Returns the exit status: 0
// when every variant was made (or help or the version was shown), 2 when under
// -check or -diff some output file would change, 1 when an error was reported
// as "varnok: " + message + "\r\n" on `err`, followed by the error's notes,
// each as "varnok: note: " + note + "\r\n".
int runVarnok(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The line that ends a quiet run that changed or said something, "\r\n"
// ended: <files> + " fajl: " + <written> + " irva, " + <kept> + " maradt",
// and where files were removed ", " + <removed> + " torolve"; under check
// " valtozna, " and " torolne" for the files that would change and be
// removed. The files are those written and kept.
std::string summaryLine(const OutputCounts& counts, bool check);
