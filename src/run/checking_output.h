// The output of a checking run (-check, -diff): every file is judged as a
// normal run would judge it, and nothing is written, created or removed.
#pragma once

#include <iosfwd>
#include <map>
#include <set>
#include <string>

#include "output_files.h"

class CheckingOutput : public OutputFiles {
 public:
  // Prints the judgement lines on `out`, after a changed file's line under
  // `diff` its unified diff; under `quiet` only the lines of changed files.
  CheckingOutput(std::ostream& out, bool diff, bool quiet) : OutputFiles(out, quiet), diff_(diff) {}

  // What an earlier write of this run would have left at `path`, else the
  // file on disk.
  std::string readText(const char* path, bool mustExist) override;
  // Compares `content` with what reading `path` back gives now, prints
  // " + path valtozna" or " + path maradt" (and the diff), and remembers what
  // the write would leave, so that a later read or write of the path in this
  // run sees it. The diff is one of the bytes: those of the file on disk, or
  // those that this run's earlier write of the path would have left, against
  // those that the write would leave (the content as the platform's text
  // stream writes it), written untranslated, so that patch -p0 --binary turns
  // the old files into what the run writes.
  std::string writeIfChanged(const char* path, const std::string& content) override;
  // Prints " - " + path + " torolne" (and under `diff` the removal's diff:
  // every line of the bytes at `path` as this run sees them, removed) and
  // remembers the file as gone, so that a later read or write of the path in
  // this run finds no file there. Raises what removing it would raise in a
  // run ("nem torolheto: "), where that can be told beforehand.
  void removeFile(const char* path) override;
  // True for a path that this run would have written or removed by now:
  // what it would have left there is read, not the disk.
  bool recordsOwnFile(const char* path) const override;
  // A leftover stays where it is.
  void removeLeftover(const char* path) override;
  // True when the directory could be made: its parent is a directory this
  // process may add to, and nothing stands at its name. Makes nothing; where
  // it could not be made, `failure` tells why as the run's call would.
  bool makeDirectory(const char* path, SystemFailure* failure = nullptr) override;

 private:
  const std::string* pendingText(const char* path) const;
  // True when an earlier removal of this run would have removed `path`, and
  // nothing was written there since.
  bool gone(const char* path) const { return goneFiles_.count(path) != 0; }
  // True when a file stands at `path` as this run sees it.
  bool fileSeen(const char* path) const;
  // Prints the diff of a changed file, from the bytes at `path` before the
  // write (none where `existed` is false) to those that writing `content`
  // leaves, and remembers the latter.
  void printDiff(const char* path, bool existed, const std::string& content);
  // The bytes at `path` as this run sees them: those an earlier write of this
  // run would have left, else those on disk.
  std::string bytesBefore(const char* path);
  // Raises what writing `path` would raise in a run ("nem irhato "), where
  // that can be told beforehand.
  void foreseeWriteFailure(const char* path) const;

  const bool diff_;
  // Per path written so far, the text that reading it back would give after
  // the write.
  std::map<std::string, std::string> pendingFiles_;
  // Under `diff`, per path written so far, the bytes that the write would
  // leave on disk.
  std::map<std::string, std::string> pendingBytes_;
  // The directories a run would have made by now.
  std::set<std::string> madeDirectories_;
  // The files a run would have removed by now, and not written again.
  std::set<std::string> goneFiles_;
};
