// The members that both outputs share: the console lines and the counts of a
// kept, a written and a removed file, and the lock of the output directory.
#include "output_files.h"

#include <memory>
#include <ostream>
#include <string>
#include <utility>

#include "platform/platform.h"
#include "text/directory_lock.h"
#include "text/kept_texts.h"
#include "text/text_files.h"

OutputFiles::OutputFiles(std::ostream& out, bool quiet) : out_(out), quiet_(quiet) {}

OutputFiles::~OutputFiles() = default;

void OutputFiles::useKeptTexts(std::shared_ptr<KeptTexts> kept) {
  kept_ = std::move(kept);
}

bool OutputFiles::replaceIfChanged(const char* path, const std::string& content, const OldPage*) {
  return writeIfChanged(path, content) != content;
}

bool OutputFiles::recordsOwnFile(const char*) const {
  return false;
}

std::string OutputFiles::textOnDisk(const char* path, bool mustExist) {
  if (kept_ == nullptr) return readTextFromDisk(path, mustExist);
  platform::FileIdentity identity;
  bool exists = false;
  bool identified = kept_->lookups().recall(path, identity, exists);
  if (identified) {
    if (const std::shared_ptr<const std::string> kept = kept_->readBack(identity)) return *kept;
  }
  // Where nothing stands, a file that may be missing reads as no text; what
  // stands there is read, and tells its errors, without a look for it first.
  if (!exists && !mustExist) return std::string();
  return readTextFromDisk(path, identity, identified);
}

bool OutputFiles::readsBackAs(const char* path, const std::string& content, std::string& text,
                              const OldPage* judged) {
  text.clear();
  platform::FileIdentity identity;
  bool exists = true;
  const bool identified = kept_ != nullptr && kept_->lookups().recall(path, identity, exists);
  if (identified) {
    if (const std::shared_ptr<const std::string> kept = kept_->readBack(identity)) {
      if (*kept == content) return true;
      text = *kept;
      return false;
    }
  }
  // Where nothing stands, the file reads back as no text; a file found is
  // not looked for again.
  if (!exists) return content.empty();
  if (judged != nullptr && judged->judged && judged->holdsPage && identified &&
      judged->identity == identity) {
    return true;
  }
  return readsBackFromDisk(path, identified, content, text);
}

bool OutputFiles::forgetTextsAt(const char* path) {
  if (kept_ == nullptr) return false;
  platform::FileIdentity identity;
  bool exists = false;
  const bool identified = kept_->lookups().recall(path, identity, exists);
  if (identified) kept_->forget(identity);
  kept_->lookups().forgetPath(path);
  return identified;
}

std::unique_lock<std::mutex> OutputFiles::holdFilesAgainstReadingsAhead() const {
  InputPrefetch* const ahead = kept_ != nullptr ? kept_->readingsAhead() : nullptr;
  return ahead != nullptr ? ahead->holdFiles() : std::unique_lock<std::mutex>();
}

void OutputFiles::fileMadeAt(const char* path) {
  if (kept_ != nullptr) kept_->lookups().fileMade(path);
}

void OutputFiles::forgetLookups() {
  if (kept_ != nullptr) kept_->lookups().forgetAll();
}

void OutputFiles::lockOutputDirectory(const char* outputDir, std::ostream& err) {
  lock_ = std::make_unique<DirectoryLock>(outputDir, err, quiet_);
}

void OutputFiles::keep(const char* path) {
  ++counts_.files;
  ++counts_.kept;
  if (!quiet_) out_ << " + " << path << " maradt\r\n";
}

void OutputFiles::countWritten(const char* path, const char* word) {
  ++counts_.files;
  ++counts_.changed;
  changedPaths_.emplace_back(path);
  out_ << " + " << path << ' ' << word << "\r\n";
}

void OutputFiles::countRemoved(const char* path, const char* word) {
  ++counts_.removed;
  changedPaths_.emplace_back(path);
  out_ << " - " << path << ' ' << word << "\r\n";
}
