// The difference of two texts as a unified diff, in the format of GNU
// `diff -u`.
#pragma once

#include <string>

// A file name as a diff header holds it, quoted as GNU diff quotes it. A name
// holding a blank, a tab, CR, LF, `"`, `\`, a byte below 0x20, 0x7F or a byte
// above it stands between double quotes; inside them a blank stands as it is,
// tab, CR, LF, `"` and `\` as \t \r \n \" \\, and every other byte of these as
// \ooo, its three octal digits. Any other name stands as it is. patch and git
// apply read both forms.
std::string quotedFileName(const std::string& name);

// The unified diff of `oldText` against `newText` with `context` lines of
// context: the header lines "--- " + `oldName` and "+++ " + `newName`, each
// name as quotedFileName writes it, then the hunks, their headers as GNU diff
// writes them ("@@ -3,4 +3,5 @@", a range of one line without its count, an
// empty range as the line before it and 0), and "\ No newline at end of file"
// after a side's last line when it lacks its line feed. A line is what ends at
// a line feed, so a CR stays a byte of its line wherever it stands. Every line
// written ends in `lineEnd`, which stands in for the line's own line feed:
// with "\n" each line of either text is written byte for byte. The empty text
// when the two texts are equal.
std::string unifiedDiff(const std::string& oldName, const std::string& newName,
                        const std::string& oldText, const std::string& newText, int context,
                        const char* lineEnd);
