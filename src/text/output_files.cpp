// The members that both outputs share: the console lines and the counts of a
// kept, a written and a removed file, and the lock of the output directory.
#include "output_files.h"

#include <memory>
#include <ostream>

#include "text/directory_lock.h"

OutputFiles::OutputFiles(std::ostream& out, bool quiet) : out_(out), quiet_(quiet) {}

OutputFiles::~OutputFiles() = default;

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
