// What a run does to its output tree, behind one interface: read what is
// there, write a file when its content changed, remove a file, make a
// directory, remove what a killed run left, hold the output directory's lock. A normal run writes
// (WritingOutput, text/writing_output.h); a checking run (-check, -diff) keeps
// the files it would write in memory and reports instead (CheckingOutput,
// run/checking_output.h). The driver picks one and hands it to the Generator;
// nothing below the driver asks which one it has. Both hold to one contract,
// written below: the same judgement of each file, the same counts, and the
// same errors with the same notes, where the checking run can tell them
// beforehand; only the word of a changed file's line differs, and a checking
// run changes nothing on disk.
//
// Like generator.h it belongs to no subsystem: the text services implement
// it, and the driver chooses it.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class DirectoryLock;
class KeptTexts;
struct OldPage;
#include "program_error.h"

struct OutputCounts {
  int32_t files = 0;    // output files judged: written or kept
  int32_t changed = 0;  // written, or under check would be
  int32_t kept = 0;     // left as they were
  int32_t removed = 0;  // removed, or under check would be
};

class OutputFiles {
 public:
  // Prints the files' lines on `out`; under `quiet` only the lines of files
  // that change.
  OutputFiles(std::ostream& out, bool quiet);
  virtual ~OutputFiles();
  OutputFiles(const OutputFiles&) = delete;
  OutputFiles& operator=(const OutputFiles&) = delete;

  // The normalised text of the file at `path` as this run sees it: on disk, or
  // what an earlier write of this run left there. With `mustExist` false a
  // missing path gives the empty text. Raises "nyitasi hiba: " + path when the
  // file cannot be opened (also a directory), "olvasasi hiba: " + path when
  // reading stops before the end.
  virtual std::string readText(const char* path, bool mustExist) = 0;

  // Makes `content` what `path` holds unless reading it back already gives
  // exactly `content`, and prints the file's line on the output stream: a
  // normal run " + path OK" or " + path maradt", a checking run " + path
  // valtozna" or " + path maradt"; a checking run only remembers what the
  // write would leave. Returns what reading the file back gave before; the
  // file changed (or would) where that differs from `content`. Raises
  // "nyitasi hiba: " + path when the existing file cannot be read, "nem
  // irhato " + path when it cannot be written, each with the system's reason
  // as its note where the system gave one; the old file then stays as it
  // was, and no line is printed. A checking run raises "nem irhato" where
  // the run's checks before writing would refuse (replacementWouldFail); a
  // full disk it does not foresee.
  virtual std::string writeIfChanged(const char* path, const std::string& content) = 0;

  // writeIfChanged where what reading the file back gave is not wanted: the
  // same judgement, line, counts and errors. True where the file changed
  // (or would). An output that can tell it without making that text does.
  // `judged`, where given, is what the file at `path` was found to hold
  // shortly before (judgeOldPage); an output that judgesPagesAhead takes a
  // file found to hold `content` for unchanged without reading it again,
  // where the file at `path` is still that one.
  virtual bool replaceIfChanged(const char* path, const std::string& content,
                                const OldPage* judged = nullptr);

  // True where replaceIfChanged takes what judgeOldPage found: a writing
  // output, whose files are on disk.
  virtual bool judgesPagesAhead() const { return false; }

  // Removes the regular file at `path` and prints " - " + path + " torolve"
  // (a checking run: " torolne", and under -diff the removal's diff after
  // it), also under -quiet; a checking run only remembers that the file is
  // gone, so that a later read of the path in this run finds no file. Raises
  // "nem torolheto: " + path where no regular file stands there (a link is
  // not followed) or the system refuses, with the system's reason as its
  // note where it gave one; nothing is then removed and no line printed. A
  // checking run raises it where that can be told beforehand
  // (removalWouldFail: on POSIX the access to the file's directory).
  virtual void removeFile(const char* path) = 0;

  // Removes what a killed run left beside `path`: a regular file at the
  // temporary name in its directory. Silent; what it cannot remove stays. A
  // checking run leaves it.
  virtual void removeLeftover(const char* path) = 0;

  // Makes the directory `path`, whose parent must exist; a checking run makes
  // nothing, tells whether a run could make it, and counts it as made for its
  // later writes. True where it is (or could be) made. Where not, `failure`
  // (when given) tells why, the same in both: a checking run gives the reason
  // that the run's call would get (something at the name: "File exists"; the
  // parent missing, read-only or no directory: that reason).
  virtual bool makeDirectory(const char* path, SystemFailure* failure = nullptr) = 0;

  // Takes the lock of the output directory `outputDir` and holds it while
  // this output lives, so that two runs over one output tree never write at
  // once (text/directory_lock.h: it waits for another run, telling so on
  // `err` unless quiet, and raises "foglalt: " + outputDir after a minute).
  // Both implementations take it alike: a checking run reads what a writing
  // one may be changing.
  void lockOutputDirectory(const char* outputDir, std::ostream& err);

  // Leaves the file at `path` as it is, without reading it, and prints
  // " + path maradt" like an unchanged file.
  void keep(const char* path);

  const OutputCounts& counts() const { return counts_; }

  // The texts of the run's input files, kept once read (text/kept_texts.h),
  // through which the Generator reads its inputs; reading back an output file
  // takes a kept reading of it where there is one. A write or a removal of
  // this output drops every kept text of that file. An output keeps none
  // until the driver gives it some; -strict's writing pass is given those of
  // its judging pass, so that it writes from the texts that were judged.
  // None where none were given.
  KeptTexts* keptTexts() const { return kept_.get(); }
  const std::shared_ptr<KeptTexts>& sharedKeptTexts() const { return kept_; }
  void useKeptTexts(std::shared_ptr<KeptTexts> kept);

  // True where this output's own record of `path` stands for the file on
  // disk: under check, a path written or removed earlier in this run. Such a
  // path is read through readText, and nothing read there is kept.
  virtual bool recordsOwnFile(const char* path) const;

  // The paths written and removed so far (under check: that would be), in
  // the order of their lines; a path written twice is here twice.
  const std::vector<std::string>& changedPaths() const { return changedPaths_; }

 protected:
  // Counts the file at `path` as written and prints its line, ending in
  // `word`.
  void countWritten(const char* path, const char* word);
  // Counts the file at `path` as removed and prints its line, ending in
  // `word`.
  void countRemoved(const char* path, const char* word);
  // The normalised text of the file at `path` on disk, with the errors of
  // readTextFromDisk (text/text_files.h): a kept reading of the file where
  // there is one, else a read of the disk, which keeps nothing.
  std::string textOnDisk(const char* path, bool mustExist);
  // True when textOnDisk(path, false) gives `content`, with its errors; where
  // not, `text` is what it gives. A file's bytes that are `content` already
  // are compared as they are, and no text is made of them.
  // `judged` as replaceIfChanged takes it.
  bool readsBackAs(const char* path, const std::string& content, std::string& text,
                   const OldPage* judged = nullptr);
  // Drops every kept text of the file at `path`, where a file stands there,
  // and what is remembered of a lookup of `path` or of that file
  // (text/kept_texts.h: PathLookups). True where a file stood there; false
  // also where this output keeps no texts.
  bool forgetTextsAt(const char* path);
  // Where a file was made at `path` in place of nothing: drops the lookups
  // that found nothing in its directory.
  void fileMadeAt(const char* path);
  // Holds the files against the readings ahead of the kept texts while the
  // caller replaces or removes one (InputPrefetch::holdFiles); holds nothing
  // where there are none.
  std::unique_lock<std::mutex> holdFilesAgainstReadingsAhead() const;
  // Drops every lookup of a path: after a directory is made, or a file
  // removed.
  void forgetLookups();

  std::ostream& out_;
  const bool quiet_;
  OutputCounts counts_;
  std::vector<std::string> changedPaths_;

 private:
  std::unique_ptr<DirectoryLock> lock_;
  std::shared_ptr<KeptTexts> kept_;
};
