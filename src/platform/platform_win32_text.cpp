// Win32 implementation of the routines of the text streams' line ends
// (platform.h: textStreamBytes, writeNewFile, writeInBinaryMode): the runtime's
// text streams write every line feed as CR LF, and standard output is one of
// them.
#include "platform/platform.h"

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <io.h>

namespace platform {

std::string textStreamBytes(const std::string& content) {
  std::string bytes;
  bytes.reserve(content.size() + content.size() / 16);
  // Each line is copied whole, and CR LF written for its line feed.
  const char* at = content.data();
  const char* const end = at + content.size();
  while (const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
    const char* const feed = static_cast<const char*>(found);
    bytes.append(at, feed).append("\r\n", 2);
    at = feed + 1;
  }
  bytes.append(at, end);
  return bytes;
}

bool writeNewFile(const std::string& path, const std::string& content, SystemFailure* failure) {
  return writeNewBytes(path, textStreamBytes(content), failure);
}

void writeInBinaryMode(std::ostream& out, const std::string& bytes) {
  // std::cout writes through the C library's stdout, whose descriptor's mode
  // decides the translation; both are flushed at each switch, so no byte
  // crosses into the other mode. For a stream that does not reach stdout the
  // switch changes nothing.
  out.flush();
  std::fflush(stdout);
  const int descriptor = _fileno(stdout);
  const int previous = _setmode(descriptor, _O_BINARY);
  out << bytes;
  out.flush();
  std::fflush(stdout);
  if (previous != -1) _setmode(descriptor, previous);
}

}  // namespace platform
