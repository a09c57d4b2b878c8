/*
 * Judges writes against what each path would hold and keeps the outcome in memory. A changed
 * content goes into pendingFiles_ in its read-back form, and readText looks there before the disk,
 * so later reads and writes of a path build on earlier ones. Directories are remembered in
 * madeDirectories_ in the same way, so makeDirectory has to come before the writes into a
 * directory that does not exist yet.
 */
#include "run/check_mode.h"

#include <ostream>
#include <string>

#include "platform/platform.h"
#include "text/string_utils.h"
#include "text/text_files.h"
#include "text/unified_diff.h"

std::string CheckingOutput::readText(const char* path, bool mustExist) {
  if (const std::string* pending = pendingText(path)) return *pending;
  return readTextFromDisk(path, mustExist);
}

OutputJudgement CheckingOutput::writeIfChanged(const char* path, const std::string& content) {
  const bool exists = pendingText(path) != nullptr || platform::pathFileExists(path);
  OutputJudgement judgement{readText(path, false), false};
  if (judgement.old == content) {
    keep(path);
    return judgement;
  }
  // Raises before the counts and pendingFiles_ change, so a write foreseen to fail leaves no trace
  // in them.
  foreseeWriteFailure(path);
  ++counts_.files;
  ++counts_.changed;
  judgement.changed = true;
  // An empty content written leaves an empty file, which reads back as empty.
  pendingFiles_[path] = normalisedText(content);
  out_ << " + " << path << " valtozna\r\n";
  if (diff_) {
    out_ << unifiedDiff(exists ? path : "/dev/null", path, judgement.old, content, 3, "\r\n");
  }
  return judgement;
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
  if (platform::pathFileExists(path) || !platform::mayAddEntries(directoryOf(path), failure)) {
    return false;
  }
  madeDirectories_.insert(path);
  return true;
}

void CheckingOutput::foreseeWriteFailure(const char* path) const {
  // The match is by spelling: "www/eng/p.html" counts as being in a made directory only if
  // "www/eng" was passed to makeDirectory.
  const bool directoryWillExist = madeDirectories_.count(directoryOf(path)) != 0;
  SystemFailure failure;
  if (replacementWouldFail(path, directoryWillExist, &failure)) raiseNotWritable(path, failure);
}

const std::string* CheckingOutput::pendingText(const char* path) const {
  const auto pending = pendingFiles_.find(path);
  return pending == pendingFiles_.end() ? nullptr : &pending->second;
}
