#include "text/writing_output.h"

#include <ostream>

#include "text/text_files.h"

std::string WritingOutput::readText(const char* path, bool mustExist) {
  return readTextFromDisk(path, mustExist);
}

std::string WritingOutput::writeIfChanged(const char* path, const std::string& content) {
  std::string old = readTextFromDisk(path, false);
  if (old == content) {
    keep(path);
    return old;
  }
  replaceFileContent(path, content);
  countWritten(path, "OK");
  return old;
}

void WritingOutput::removeFile(const char* path) {
  removeRegularFile(path);
  countRemoved(path, "torolve");
}

void WritingOutput::removeLeftover(const char* path) {
  removeLeftoverTemporary(path);
}

bool WritingOutput::makeDirectory(const char* path, SystemFailure* failure) {
  return createDirectory(path, failure) == 0;
}
