// The difference of two texts as a unified diff, in the format of GNU
// `diff -u`.
#pragma once

#include <string>

// The unified diff of `oldText` against `newText` with `context` lines of
// context: the header lines "--- " + `oldName` and "+++ " + `newName`, then the
// hunks, their headers as GNU diff writes them ("@@ -3,4 +3,5 @@", a range of
// one line without its count, an empty range as the line before it and 0), and
// "\ No newline at end of file" after a side's last line when it lacks its line
// feed. Every line written ends in `lineEnd`. The empty text when the two texts
// are equal.
std::string unifiedDiff(const std::string& oldName, const std::string& newName,
                        const std::string& oldText, const std::string& newText, int context,
                        const char* lineEnd);
