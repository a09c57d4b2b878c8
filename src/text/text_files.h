// Reading text files from disk, directory creation and the replacement of an
// output file: what the output of a run (output_files.h) is made of. Reading
// and writing as a run sees them are Generator's operations (generator.h).
#pragma once

#include <cstddef>
#include <iosfwd>
#include <memory>
#include <string>

#include "platform/platform.h"
#include "program_error.h"
#include "text/utf8_input.h"

// How reading trims one line, without its line feed: CR, LF and tab removed
// at both ends, then blanks at its end.
std::string lineAsRead(std::string line);

// The text that reading a file holding `bytes` gives: every line (what ends
// at a line feed, and a last line without one when it is not empty) trimmed
// as lineAsRead trims it and followed by one line feed. The one rule of
// reading text back: readTextFile applies it to a file's bytes, and a
// checking run to the bytes it would write.
std::string normalisedText(std::string bytes);

// Appends to `text` normalisedText of the bytes [bytes, bytes + size), in one
// copy of them: a run of lines that reading leaves as they are is copied
// whole. With `lastLine` false a last line without a line feed is left out
// (a line that reading stopped in was never read).
void appendNormalised(const char* bytes, std::size_t size, bool lastLine, std::string& text);

// True when normalisedText of the bytes [bytes, bytes + size) is `content`;
// where not, `text` is that text. Where the bytes are `content` itself, told
// without making it.
bool readsBackAs(const char* bytes, std::size_t size, const std::string& content,
                 std::string& text);

// The buffer that a file is read into, lent for one reading: the run's
// readings, one after the other, share its memory, which it keeps for the
// next one up to a size that real text files stay below. Where it is lent
// already, the reading has a buffer of its own.
class ReadScratch {
 public:
  ReadScratch();
  ~ReadScratch();
  ReadScratch(const ReadScratch&) = delete;
  ReadScratch& operator=(const ReadScratch&) = delete;

  platform::ReadBuffer& buffer() { return *buffer_; }

 private:
  std::unique_ptr<platform::ReadBuffer> own_;
  platform::ReadBuffer* buffer_;
};

// The bytes of `stream` from where it stands to its end, or to a read error,
// which the stream's state then tells.
std::string bytesOf(std::istream& stream);

// The normalised text of the file at `path` on disk (normalisedText of its
// bytes). With `mustExist` false a missing path gives the empty text. Raises
// "nyitasi hiba: " + path when the file cannot be opened (also a directory),
// "olvasasi hiba: " + path when reading stops before the end; each with the
// system's reason as its note, where the system gave one.
std::string readTextFromDisk(const char* path, bool mustExist);

// readTextFromDisk(path, mustExist) that also tells the identity of the file
// it read in `identity`, where `identified` says it could be told (not where
// a missing file gave the empty text). One open, one query of the file's
// size and one read (platform::readTextInput).
std::string readTextFromDisk(const char* path, bool mustExist, platform::FileIdentity& identity,
                             bool& identified);

// readTextFromDisk of a file that stands at `path`, found there by its
// identity: it is not looked for first. `heldNoByte`, when given, tells
// whether the file holds no byte (platform::readTextInput).
std::string readTextFromDisk(const char* path, platform::FileIdentity& identity, bool& identified,
                             bool* heldNoByte = nullptr);

// What the file at `path` was found to hold, judged against `page` ahead of
// the page's writing, on any thread: where it was read whole and its
// identity told, that identity, and whether its bytes are `page` exactly and
// read back as themselves (so that readsBackFromDisk would give `page`).
// Only a file found to be the page is worth anything: anything else is
// judged again where the page is written.
struct OldPage {
  bool judged = false;
  platform::FileIdentity identity;
  bool holdsPage = false;
};
OldPage judgeOldPage(const char* path, const std::string& page);

// True when readTextFromDisk(path, mustExist) gives `content`, with its
// errors; where not, `text` is what it gives. The file's bytes are read once
// and compared as readsBackAs compares them.
bool readsBackFromDisk(const char* path, bool mustExist, const std::string& content,
                       std::string& text);

// What Generator::decideInput makes of `text` under -utf8 (its text and its
// decision), nothing said.
DecidedText decideInputText(const std::string& text);

// The bytes of the file at `path` on disk, as they stand there: no line end is
// translated on any platform. With `mustExist` false a missing path gives no
// bytes. Raises "nyitasi hiba: " + path when the file cannot be opened (also a
// directory), "olvasasi hiba: " + path when reading stops before the end.
std::string readBytesFromDisk(const char* path, bool mustExist);

// True when a file that holds no byte stands at `path` on disk: a missing
// path, a directory and a file that cannot be opened are none.
bool isEmptyFile(const char* path);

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

// The replacement of a file whose new content is known only at the end of a
// run, through a temporary file of its own that is made at once, so that a
// run that could not replace it learns so before it writes anything.
class HeldReplacement {
 public:
  // Makes the temporary file, empty: `path` + ".varnok-tmp", beside the file
  // that a link at `path` names. A regular file at that name, left by a
  // killed run, is replaced. Raises "nem irhato " + path where
  // replaceFileContent would refuse `path` (a read-only file, a dangling
  // link, a directory), where something other than a regular file stands at
  // the temporary name, and where the temporary file cannot be made; with the
  // system's reason as the note where the system refused.
  explicit HeldReplacement(const std::string& path);
  // Removes the temporary file, unless it replaced the file.
  ~HeldReplacement();
  HeldReplacement(const HeldReplacement&) = delete;
  HeldReplacement& operator=(const HeldReplacement&) = delete;

  // Replaces the file by one that holds `bytes` as they are, no line end
  // translated on any platform, keeping the old file's permission bits.
  // Raises "nem irhato " + path where that fails; the old file then stays as
  // it was.
  void replaceWith(const std::string& bytes);

 private:
  const std::string path_;
  std::string target_;
  std::string temporary_;
  bool held_ = false;
};

// Raises the program's error "nem torolheto: " + `path`, with the system's
// reason for `failure` as its note where there is one.
[[noreturn]] void raiseNotRemovable(const char* path, const SystemFailure& failure = {});

// True when removeRegularFile(`path`) would fail, as far as can be told
// beforehand: no regular file stands at `path` (for a missing one `failure`
// tells "No such file or directory"; for a directory, a link or anything
// else nothing), or the system would refuse (platform::mayRemoveFile).
bool removalWouldFail(const char* path, SystemFailure* failure = nullptr);

// Removes the regular file at `path`. Raises "nem torolheto: " + path where
// no regular file stands there (a link is not followed) or the system
// refuses, with the system's reason as the note where it gave one.
void removeRegularFile(const char* path);

// The path of a regular file at the temporary name in the directory of `path`
// (of the file a link at `path` names): what a killed run left, which the run
// removes before it writes `path`; the empty text where none stands there.
std::string leftoverTemporary(const char* path);
