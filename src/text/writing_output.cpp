/*
 * Writes pages only where their text changed, counts and logs the outcome, and gives a Generator
 * its output. Unchanged files go through keep, which `quiet` silences, while lines for written
 * files are printed regardless.
 */
#include "text/writing_output.h"

#include <memory>
#include <ostream>

#include "generator.h"
#include "text/directory_lock.h"
#include "text/text_files.h"

OutputFiles::OutputFiles(std::ostream& out, bool quiet) : out_(out), quiet_(quiet) {}

OutputFiles::~OutputFiles() = default;

// The lock is held until this object is destroyed or another call replaces it.
void OutputFiles::lockOutputDirectory(const char* outputDir, std::ostream& err) {
  lock_ = std::make_unique<DirectoryLock>(outputDir, err, quiet_);
}

void OutputFiles::keep(const char* path) {
  ++counts_.files;
  ++counts_.kept;
  if (!quiet_) out_ << " + " << path << " maradt\r\n";
}

std::string WritingOutput::readText(const char* path, bool mustExist) {
  return readTextFromDisk(path, mustExist);
}

std::string WritingOutput::writeIfChanged(const char* path, const std::string& content) {
  std::string old = readTextFromDisk(path, false);
  if (old == content) {
    keep(path);
    return old;
  }
  // If this throws, the counts and the log stay as they were, so they cover only completed writes.
  replaceFileContent(path, content);
  ++counts_.files;
  ++counts_.changed;
  out_ << " + " << path << " OK\r\n";
  return old;
}

void WritingOutput::removeLeftover(const char* path) {
  removeLeftoverTemporary(path);
}

bool WritingOutput::makeDirectory(const char* path, SystemFailure* failure) {
  return createDirectory(path, failure) == 0;
}

namespace {

// What a Generator without notes tells: nothing is kept.
VariantNotes noNotes;

}  // namespace

// Without a given output the Generator owns a WritingOutput. ownOutput_ must be initialised before
// output_, which may refer to it; a caller's output or notes must outlive the Generator.
Generator::Generator(std::ostream& out, std::ostream& err, OutputFiles* output, VariantNotes* notes,
                     bool quiet)
    : out_(out),
      err_(err),
      ownOutput_(output == nullptr ? std::make_unique<WritingOutput>(out, quiet) : nullptr),
      output_(output != nullptr ? *output : *ownOutput_),
      notes_(notes != nullptr ? *notes : noNotes),
      quiet_(quiet) {}

Generator::~Generator() = default;
