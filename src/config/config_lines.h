// How the configuration reader sees a line before it reads its words; the
// findings read the configuration's lines the same way.
#pragma once

#include <string>
#include <vector>

// Removes the blanks at both ends of `line` (a line as readTrimmedLine
// delivers it), turns its tabs into blanks and collapses every run of blanks
// to one. False, for a line that carries nothing: blank, or a comment ("#"
// first); `line` is then trimmed only.
bool collapseConfigLine(std::string& line);

// The language codes (folded to lower case) of the well-formed language lines
// in `lines`, a configuration's text as reading gives it, in their order,
// each once. A guess at the templates a configuration will read, for reading
// them ahead: it raises nothing and notes nothing.
std::vector<std::string> languageCodesIn(const std::string& lines);
