#include "text/writing_output.h"

#include <ostream>

#include "platform/platform.h"
#include "text/text_files.h"

std::string WritingOutput::readText(const char* path, bool mustExist) {
  return textOnDisk(path, mustExist);
}

std::string WritingOutput::writeIfChanged(const char* path, const std::string& content) {
  std::string old;
  // A file left as it was read back as the content.
  return replaceWhereChanged(path, content, old) ? old : content;
}

bool WritingOutput::replaceIfChanged(const char* path, const std::string& content,
                                     const OldPage* judged) {
  std::string old;
  return replaceWhereChanged(path, content, old, judged);
}

bool WritingOutput::replaceWhereChanged(const char* path, const std::string& content,
                                        std::string& old, const OldPage* judged) {
  if (readsBackAs(path, content, old, judged)) {
    keep(path);
    return false;
  }
  // The old file's identity may come to a file made later, and the new
  // file's may be one that a file gone before had; neither keeps a text.
  const bool replaced = forgetTextsAt(path);
  {
    const std::unique_lock<std::mutex> held = holdFilesAgainstReadingsAhead();
    replaceFileContent(path, content);
  }
  forgetTextsAt(path);
  // A name where nothing stood now names the new file, however it is spelled.
  if (!replaced) fileMadeAt(path);
  countWritten(path, "OK");
  return true;
}

void WritingOutput::removeFile(const char* path) {
  // Once the file is gone its identity can no longer be asked for.
  forgetTextsAt(path);
  {
    const std::unique_lock<std::mutex> held = holdFilesAgainstReadingsAhead();
    removeRegularFile(path);
  }
  forgetLookups();
  countRemoved(path, "torolve");
}

void WritingOutput::removeLeftover(const char* path) {
  const std::string leftover = leftoverTemporary(path);
  if (leftover.empty()) return;
  // The leftover's identity may come to a file made later.
  forgetTextsAt(leftover.c_str());
  {
    const std::unique_lock<std::mutex> held = holdFilesAgainstReadingsAhead();
    platform::removeFile(leftover);
  }
  forgetLookups();
}

bool WritingOutput::makeDirectory(const char* path, SystemFailure* failure) {
  const bool made = createDirectory(path, failure) == 0;
  // What was missing may stand in the new directory now, by any spelling.
  forgetLookups();
  return made;
}
