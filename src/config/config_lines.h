// How the configuration reader sees a line before it reads its words; the
// findings read the configuration's lines the same way.
#pragma once

#include <string>

// Removes the blanks at both ends of `line` (a line as readTrimmedLine
// delivers it), turns its tabs into blanks and collapses every run of blanks
// to one. False, for a line that carries nothing: blank, or a comment ("#"
// first); `line` is then trimmed only.
bool collapseConfigLine(std::string& line);
