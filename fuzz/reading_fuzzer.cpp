// The normalised reading of a text file against a plain model of it: lines
// split at line feeds, each trimmed of CR, LF and tab at both ends and then of
// spaces at its end, each followed by one line feed.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "generator.h"

namespace {

std::string modelOf(const std::string& bytes) {
  std::string text;
  std::size_t start = 0;
  while (start < bytes.size()) {
    std::size_t end = bytes.find('\n', start);
    if (end == std::string::npos) end = bytes.size();
    std::string line = bytes.substr(start, end - start);
    const char* const ends = "\r\n\t";
    std::size_t first = line.find_first_not_of(ends);
    line = first == std::string::npos ? std::string() : line.substr(first);
    line.erase(line.find_last_not_of(ends) + 1);
    line.erase(line.find_last_not_of(' ') + 1);
    text += line;
    text += '\n';
    start = end + 1;
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::string expected = modelOf(bytes);

  std::istringstream stream(bytes);
  std::string line;
  std::string lines;
  int32_t counter = 0;
  while (Generator::readTrimmedLine(stream, line, counter)) lines += line + '\n';
  if (lines != expected || !stream.eof()) std::abort();
  std::size_t lineFeeds = 0;
  for (char c : expected) lineFeeds += c == '\n';
  if (static_cast<std::size_t>(counter) != lineFeeds) std::abort();

  fuzz::ScratchDirectory scratch;
  fuzz::writeFile("f.txt", bytes);
  std::ostringstream out, err;
  Generator generator(out, err);
  if (generator.readTextFile("f.txt", true) != expected) std::abort();
  if (!out.str().empty() || !err.str().empty()) std::abort();
  return 0;
}
