// The output of a normal run: every file is read from disk and written there
// when its content changed, by renaming a complete new file over the old one,
// and removed from there when the run removes it.
#pragma once

#include <iosfwd>

#include "output_files.h"

class WritingOutput : public OutputFiles {
 public:
  // Prints the written/unchanged lines on `out`; under `quiet` only the lines
  // of files written.
  WritingOutput(std::ostream& out, bool quiet) : OutputFiles(out, quiet) {}

  std::string readText(const char* path, bool mustExist) override;
  std::string writeIfChanged(const char* path, const std::string& content) override;
  bool replaceIfChanged(const char* path, const std::string& content,
                        const OldPage* judged = nullptr) override;
  bool judgesPagesAhead() const override { return true; }
  void removeFile(const char* path) override;
  void removeLeftover(const char* path) override;
  bool makeDirectory(const char* path, SystemFailure* failure = nullptr) override;

 private:
  // replaceIfChanged that gives in `old`, where the file changed, what
  // reading it back gave.
  bool replaceWhereChanged(const char* path, const std::string& content, std::string& old,
                           const OldPage* judged = nullptr);
};
