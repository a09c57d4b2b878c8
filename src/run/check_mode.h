// What a checking run needs beyond Generator's operations.
#pragma once

#include <string>

// One line, without its line feed, as reading it back gives it: trimmed of
// CR, LF and tab at both ends and of spaces at its end.
std::string lineAsRead(std::string line);

// The text that reading a file back gives (Generator::readTextFile) after
// `content` was written to it: every line trimmed of CR, LF and tab at both
// ends and of spaces at its end, and followed by one line feed.
std::string readBackOf(const std::string& content);
