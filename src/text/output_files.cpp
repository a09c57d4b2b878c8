// The members that both outputs share: the console lines of a kept file and
// the lock of the output directory.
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
