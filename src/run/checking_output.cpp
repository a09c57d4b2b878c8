#include "run/checking_output.h"

#include <algorithm>
#include <cerrno>
#include <ostream>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "text/string_utils.h"
#include "text/text_files.h"
#include "text/unified_diff.h"

namespace {

// The directory that holds `path`, "." for a path without one.
std::string directoryOf(const char* path) {
  PathBuffer directory;
  copyIntoPathBuffer(directory, path);
  platform::pathRemoveFileSpec(directory);
  return directory.empty() ? std::string(".") : directory.str();
}

// `path` as a diff names it: patch reads "/" in a name on every platform.
std::string patchName(const char* path) {
  std::string name = path;
  std::replace(name.begin(), name.end(), platform::pathSeparator(), '/');
  return name;
}

}  // namespace

std::string CheckingOutput::readText(const char* path, bool mustExist) {
  if (const std::string* pending = pendingText(path)) return *pending;
  if (gone(path)) {
    // As a run's read of the removed file fails.
    if (!mustExist) return std::string();
    throw ProgramError(std::string("nyitasi hiba: ") + path,
                       platform::failureReason({FailureRuntime, ENOENT}));
  }
  return textOnDisk(path, mustExist);
}

bool CheckingOutput::recordsOwnFile(const char* path) const {
  return pendingText(path) != nullptr || gone(path);
}

std::string CheckingOutput::writeIfChanged(const char* path, const std::string& content) {
  const bool exists = fileSeen(path);
  std::string old = readText(path, false);
  if (old == content) {
    keep(path);
    return old;
  }
  foreseeWriteFailure(path);
  // An empty content written leaves an empty file, which reads back as empty.
  pendingFiles_[path] = normalisedText(content);
  goneFiles_.erase(path);
  countWritten(path, "valtozna");
  if (diff_) printDiff(path, exists, content);
  return old;
}

void CheckingOutput::removeFile(const char* path) {
  // What this run would have written there is a plain file, in a directory
  // that the run could add it to and so remove it from.
  if (pendingText(path) == nullptr) {
    if (gone(path)) raiseNotRemovable(path, {FailureRuntime, ENOENT});
    SystemFailure failure;
    if (removalWouldFail(path, &failure)) raiseNotRemovable(path, failure);
  }
  const std::string before = diff_ ? bytesBefore(path) : std::string();
  pendingFiles_.erase(path);
  pendingBytes_.erase(path);
  goneFiles_.insert(path);
  countRemoved(path, "torolne");
  if (diff_) {
    platform::writeUntranslated(out_,
                                unifiedDiff(patchName(path), "/dev/null", before, "", 3, "\n"));
  }
}

void CheckingOutput::removeLeftover(const char*) {}

bool CheckingOutput::makeDirectory(const char* path, SystemFailure* failure) {
  // Whatever stands at the name refuses the directory, as it refuses the
  // system's call in a run; the runtime's code for it reads "File exists"
  // through the table of reasons on every platform.
  if (platform::pathFileExists(path)) {
    if (failure != nullptr) *failure = {FailureRuntime, EEXIST};
    return false;
  }
  // Asked of "parent/.", the system tells a parent that is no directory as
  // the run's call would be told.
  if (!platform::mayAddEntries(platform::pathBeside(path, "."), failure)) return false;
  madeDirectories_.insert(path);
  return true;
}

void CheckingOutput::foreseeWriteFailure(const char* path) const {
  const bool directoryWillExist = madeDirectories_.count(directoryOf(path)) != 0;
  SystemFailure failure;
  if (replacementWouldFail(path, directoryWillExist, &failure)) raiseNotWritable(path, failure);
}

void CheckingOutput::printDiff(const char* path, bool existed, const std::string& content) {
  const std::string before = existed ? bytesBefore(path) : std::string();
  std::string after = platform::textStreamBytes(content);
  const std::string name = patchName(path);
  platform::writeUntranslated(
      out_, unifiedDiff(existed ? name : "/dev/null", name, before, after, 3, "\n"));
  pendingBytes_[path] = std::move(after);
}

std::string CheckingOutput::bytesBefore(const char* path) {
  const auto pending = pendingBytes_.find(path);
  if (pending != pendingBytes_.end()) return pending->second;
  if (gone(path)) return std::string();
  return readBytesFromDisk(path, false);
}

bool CheckingOutput::fileSeen(const char* path) const {
  if (pendingText(path) != nullptr) return true;
  return !gone(path) && platform::pathFileExists(path);
}

const std::string* CheckingOutput::pendingText(const char* path) const {
  const auto pending = pendingFiles_.find(path);
  return pending == pendingFiles_.end() ? nullptr : &pending->second;
}
