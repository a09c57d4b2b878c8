#include "run/check_mode.h"

#include <ostream>
#include <string>

#include "generator.h"
#include "platform/platform.h"
#include "text/string_utils.h"
#include "text/text_files.h"
#include "text/unified_diff.h"

void Generator::judgeOutput(const char* path, const std::string& content) const {
  // An earlier write of this run counts as what the file then holds
  // (readTextFile reads it).
  const bool exists = pendingText(path) != nullptr || platform::pathFileExists(path);
  const std::string old = readTextFile(path, false);
  ++record_->counts.files;
  record_->notes.outputs.push_back({path, old, content});
  if (old == content) {
    ++record_->counts.kept;
    if (!quiet()) out_ << " + " << path << " maradt\r\n";
    return;
  }
  ++record_->counts.changed;
  // An empty content written leaves an empty file, which reads back as empty.
  record_->pendingFiles[path] = normalisedText(content);
  out_ << " + " << path << " valtozna\r\n";
  if (record_->mode.diff) {
    out_ << unifiedDiff(exists ? path : "/dev/null", path, old, content, 3, "\r\n");
  }
}

const std::string* Generator::pendingText(const char* path) const {
  if (!checking()) return nullptr;
  const auto pending = record_->pendingFiles.find(path);
  return pending == record_->pendingFiles.end() ? nullptr : &pending->second;
}

bool Generator::makeLanguageDirectory(const char* path) const {
  if (!checking()) return createDirectory(path) == 0;
  if (platform::pathFileExists(path)) return false;
  PathBuffer parent;
  copyIntoPathBuffer(parent, path);
  platform::pathRemoveFileSpec(parent);
  return parent.empty() || platform::pathIsDirectory(parent.c_str());
}
