// Reading text files from disk, directory creation and the replacement of an
// output file: what the output of a run (output_files.h) is made of. Reading
// and writing as a run sees them are Generator's operations (generator.h).
#pragma once

#include <iosfwd>
#include <string>

#include "program_error.h"

// How reading trims one line, without its line feed: CR, LF and tab removed
// at both ends, then blanks at its end.
std::string lineAsRead(std::string line);

// The text that reading a file holding `bytes` gives: every line (what ends
// at a line feed, and a last line without one when it is not empty) trimmed
// as lineAsRead trims it and followed by one line feed. The one rule of
// reading text back: readTextFile applies it to a file's bytes, and a
// checking run to the bytes it would write.
std::string normalisedText(std::string bytes);

// The bytes of `stream` from where it stands to its end, or to a read error,
// which the stream's state then tells.
std::string bytesOf(std::istream& stream);

// The normalised text of the file at `path` on disk (normalisedText of its
// bytes). With `mustExist` false a missing path gives the empty text. Raises
// "nyitasi hiba: " + path when the file cannot be opened (also a directory),
// "olvasasi hiba: " + path when reading stops before the end; each with the
// system's reason as its note, where the system gave one.
std::string readTextFromDisk(const char* path, bool mustExist);

// The bytes of the file at `path` on disk, as they stand there: no line end is
// translated on any platform. With `mustExist` false a missing path gives no
// bytes. Raises "nyitasi hiba: " + path when the file cannot be opened (also a
// directory), "olvasasi hiba: " + path when reading stops before the end.
std::string readBytesFromDisk(const char* path, bool mustExist);

// Creates the directory `path`; only its last component is created. Returns 0
// on success, otherwise the platform's error code when it is at most 32, and 33
// for every larger code; `failure`, when given, then tells the whole code.
int createDirectory(const char* path, SystemFailure* failure = nullptr);

// Writes `content` to a new temporary file, ".varnok-tmp" in the directory of
// `path`, and renames it over `path`: the old file is replaced whole or stays
// as it was, also when the run is killed meanwhile. A symbolic link at `path`
// is written through: the file it names is replaced, the link stays. The new
// file keeps the old one's permission bits. A regular file at the temporary
// name, left by a killed run, is replaced. Raises "nem irhato " + path when
// `path` is a read-only file or a dangling link, when something other than a
// regular file stands at the temporary name, and when the new file cannot be
// made, written or renamed; with the system's reason as the note where the
// system refused.
void replaceFileContent(const char* path, const std::string& content);

// Raises the program's error "nem irhato " + `path`, with the system's
// reason for `failure` as its note where there is one.
[[noreturn]] void raiseNotWritable(const char* path, const SystemFailure& failure = {});

// True when replaceFileContent(`path`, ...) would fail before it writes a
// byte: for the reasons it names, or because the directory of the file is
// missing or this process may not add files to it. With `directoryWillExist`
// the directory counts as one that a run makes on its way there. A full disk
// is not foreseen.
// `failure`, when given, tells the system's reason where there is one.
bool replacementWouldFail(const char* path, bool directoryWillExist,
                          SystemFailure* failure = nullptr);

// Removes a regular file at the temporary name in the directory of `path` (of
// the file a link at `path` names): what a killed run left. Silent; what it
// cannot remove stays.
void removeLeftoverTemporary(const char* path);
