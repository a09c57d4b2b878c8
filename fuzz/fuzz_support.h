// Shared by the fuzz targets: one input split into the several files of a
// case, and a scratch directory that every input starts afresh in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

// A line of exactly "=====" separates the parts of one input; the line feed
// before it belongs to the part before. An input without it is one part.
extern const char kPartSeparator[];

// The parts of `data`, in order. Missing parts read as empty.
std::vector<std::string> splitParts(const uint8_t* data, std::size_t size);

// The part `index` of `parts`, or the empty text when there are fewer.
const std::string& part(const std::vector<std::string>& parts, std::size_t index);

// While it lives, the current directory is an empty scratch directory of this
// process (created under the system's temporary directory by the first one
// and removed at exit): anything the last input left there is removed first.
// The directory the process was in is restored at the end, since libFuzzer
// reads its corpus by relative paths.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

 private:
  std::string previous_;
};

// Writes `content` byte for byte to `path`, relative to the scratch directory,
// creating its parent directories. False when a file or directory stands in
// the way.
bool writeFile(const std::string& path, const std::string& content);

// True when a file named ".varnok-tmp" lies anywhere below the current
// directory: what a run must never leave behind.
bool temporaryFileLeft();

}  // namespace fuzz
