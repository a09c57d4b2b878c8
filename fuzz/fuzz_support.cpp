/*
 * Turns one fuzz input into the files of a case and gives each case an empty working directory to
 * run in. The directory's path is process-wide state: the first ScratchDirectory creates it, later
 * ones empty and reuse it, and an exit handler deletes it. writeFile and temporaryFileLeft work
 * relative to the current directory, so they belong inside a ScratchDirectory's lifetime.
 */
#include "fuzz_support.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;

namespace fuzz {

const char kPartSeparator[] = "=====\n";

namespace {

std::string scratchDirectory;

void removeScratchDirectory() {
  // An exception leaving an exit handler would terminate the process, so errors go into a code
  // instead.
  std::error_code ignored;
  if (!scratchDirectory.empty()) fs::remove_all(scratchDirectory, ignored);
}

}  // namespace

std::vector<std::string> splitParts(const uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  const std::string separator = kPartSeparator;
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at = input.find(separator); at != std::string::npos;
       at = input.find(separator, at + 1)) {
    // Only a match at the start of a line separates: in "======\n" the match at offset 1 follows a
    // "=" and stays content.
    if (at != 0 && input[at - 1] != '\n') continue;
    if (at < start) continue;
    parts.push_back(input.substr(start, at - start));
    start = at + separator.size();
  }
  parts.push_back(input.substr(start));
  return parts;
}

const std::string& part(const std::vector<std::string>& parts, std::size_t index) {
  // Static because a reference to it is returned and must outlive the call.
  static const std::string empty;
  return index < parts.size() ? parts[index] : empty;
}

ScratchDirectory::ScratchDirectory() : previous_(fs::current_path().string()) {
  if (scratchDirectory.empty()) {
    std::string pattern = (fs::temp_directory_path() / "varnok-fuzz-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the pattern must be a writable string.
    if (!::mkdtemp(&pattern[0])) std::abort();
    scratchDirectory = pattern;
    // Registered after the global string was constructed, so it runs before that string is
    // destroyed.
    std::atexit(removeScratchDirectory);
  }
  fs::current_path(scratchDirectory);
  for (const fs::directory_entry& entry : fs::directory_iterator(scratchDirectory)) {
    fs::remove_all(entry.path());
  }
}

ScratchDirectory::~ScratchDirectory() {
  fs::current_path(previous_);
}

bool writeFile(const std::string& path, const std::string& content) {
  const fs::path parent = fs::path(path).parent_path();
  std::error_code error;
  if (!parent.empty()) fs::create_directories(parent, error);
  if (error) return false;
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(content.data(), static_cast<std::streamsize>(content.size()));
  return static_cast<bool>(file);
}

bool temporaryFileLeft() {
  std::error_code error;
  for (fs::recursive_directory_iterator it(".", error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename() == ".varnok-tmp") return true;
  }
  return false;
}

}  // namespace fuzz
