// The list of -changes FILE: the paths of the files that runs wrote or
// removed, relative to the output directory, one a line, for the upload that
// sends them and then deletes the list. A run adds its paths to those the
// list already holds, and only a run that ends as it should (exit status 0,
// or 2 under -check) replaces the list.
#pragma once

#include <set>
#include <string>
#include <vector>

#include "text/messages.h"
#include "text/text_files.h"

// `path`, a path of the output as its page line shows it, relative to the
// output directory `outputDir` with the separator of that line, or the empty
// text where it lies outside it: a path that is not formed under the output
// directory, or that holds a ".." component (a page name with "..").
std::string listedPath(const std::string& path, const std::string& outputDir);

class ChangesList {
 public:
  // Makes the list at `file` ready before the run writes anything: warns on
  // `messages` where `file` lies in the output directory `outputDir` or under
  // it, makes the temporary file `file` + ".varnok-tmp" (HeldReplacement:
  // raises "nem irhato " + file where it cannot), and reads the paths that
  // `file` holds (raising the errors of reading a text file).
  ChangesList(const std::string& file, const std::string& outputDir, const Messages& messages);

  // Adds the paths of `changedPaths` (OutputFiles::changedPaths) that lie in
  // the output directory and that the list does not hold yet, in their
  // order, and replaces the file by the list, each line ending in a line
  // feed alone on every platform. Where no path is added the file stays as
  // it was. Raises "nem irhato " + file where the file cannot be replaced.
  void write(const std::vector<std::string>& changedPaths);

 private:
  const std::string outputDir_;
  HeldReplacement replacement_;
  // The list's lines, in order, and the same as a set.
  std::vector<std::string> lines_;
  std::set<std::string> listed_;
};
