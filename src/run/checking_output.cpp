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

std::string CheckingOutput::readText(const char* path, bool mustExist) {
  if (const std::string* pending = pendingText(path)) return *pending;
  return readTextFromDisk(path, mustExist);
}

std::string CheckingOutput::writeIfChanged(const char* path, const std::string& content) {
  const bool exists = pendingText(path) != nullptr || platform::pathFileExists(path);
  std::string old = readText(path, false);
  if (old == content) {
    keep(path);
    return old;
  }
  foreseeWriteFailure(path);
  ++counts_.files;
  ++counts_.changed;
  // An empty content written leaves an empty file, which reads back as empty.
  pendingFiles_[path] = normalisedText(content);
  out_ << " + " << path << " valtozna\r\n";
  if (diff_) printDiff(path, exists, content);
  return old;
}

void CheckingOutput::removeLeftover(const char*) {}

namespace {

// The directory that holds `path`, "." for a path without one.
std::string directoryOf(const char* path) {
  PathBuffer directory;
  copyIntoPathBuffer(directory, path);
  platform::pathRemoveFileSpec(directory);
  return directory.empty() ? std::string(".") : directory.str();
}

}  // namespace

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
  // patch reads "/" in a name on every platform.
  std::string name = path;
  std::replace(name.begin(), name.end(), platform::pathSeparator(), '/');
  platform::writeUntranslated(
      out_, unifiedDiff(existed ? name : "/dev/null", name, before, after, 3, "\n"));
  pendingBytes_[path] = std::move(after);
}

std::string CheckingOutput::bytesBefore(const char* path) {
  const auto pending = pendingBytes_.find(path);
  if (pending != pendingBytes_.end()) return pending->second;
  return readBytesFromDisk(path, false);
}

const std::string* CheckingOutput::pendingText(const char* path) const {
  const auto pending = pendingFiles_.find(path);
  return pending == pendingFiles_.end() ? nullptr : &pending->second;
}
