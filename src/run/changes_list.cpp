#include "run/changes_list.h"

#include <cstddef>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "text/string_utils.h"

namespace {

// A name that a page of the output directory may have: the paths of the
// output are formed by appending names to it, so the part before this name
// is what every one of them begins with.
const char kProbeName[] = "x";

bool isSeparator(char c) {
  return c == '/' || c == platform::pathSeparator();
}

// True when `path` holds ".." as one of its components.
bool climbs(const std::string& path) {
  std::size_t start = 0;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !isSeparator(path[end])) ++end;
    if (path.compare(start, end - start, "..") == 0) return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

std::string listedPath(const std::string& path, const std::string& outputDir) {
  // The path of a page is the output directory with the page's name appended,
  // as the platform appends it (which may rewrite the directory's part), so
  // that part is found by appending a name the same way.
  PathBuffer probe;
  copyIntoPathBuffer(probe, outputDir.c_str());
  platform::pathAppend(probe, kProbeName);
  const std::string prefix = probe.str().substr(0, probe.str().size() - (sizeof kProbeName - 1));
  if (path.compare(0, prefix.size(), prefix) != 0) return std::string();
  std::size_t start = prefix.size();
  while (start < path.size() && isSeparator(path[start])) ++start;
  const std::string relative = path.substr(start);
  if (relative.empty() || climbs(relative)) return std::string();
  return relative;
}

ChangesList::ChangesList(const std::string& file, const std::string& outputDir,
                         const Messages& messages)
    : outputDir_(outputDir), replacement_(file) {
  // Whatever lies in the output directory is published with the pages.
  if (platform::liesWithin(platform::pathBeside(file, "."), outputDir)) {
    messages.say(MessageKind::Warning,
                 file + ": is inside the output directory, so it is published with the pages");
  }
  TextList held;
  splitString(held, readTextFromDisk(file.c_str(), false), "\n", false);
  for (const std::string& line : held) {
    if (!line.empty() && listed_.insert(line).second) lines_.push_back(line);
  }
}

void ChangesList::write(const std::vector<std::string>& changedPaths) {
  bool added = false;
  for (const std::string& path : changedPaths) {
    const std::string line = listedPath(path, outputDir_);
    if (line.empty() || !listed_.insert(line).second) continue;
    lines_.push_back(line);
    added = true;
  }
  if (!added) return;
  std::string bytes;
  for (const std::string& line : lines_) bytes += line + '\n';
  replacement_.replaceWith(bytes);
}
