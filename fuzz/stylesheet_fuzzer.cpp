// Stylesheet completion. One input is the patch and the existing stylesheet,
// in parts (fuzz_support.h); without a second part there is no stylesheet.
// Besides the sanitizers: a completed stylesheet holds what the old one held
// before its first empty line (an unwritten one is unchanged), and no
// temporary file is left.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "generator.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::splitParts(data, size);
  fuzz::ScratchDirectory scratch;
  fuzz::writeFile("p.csp", fuzz::part(parts, 0));
  if (parts.size() > 1) fuzz::writeFile("www/p.css", fuzz::part(parts, 1));
  fuzz::writeFile("www/.keep", "");

  std::ostringstream out, err;
  Generator generator(out, err);
  std::string before, after;
  try {
    before = generator.readTextFile("www/p.css", false);
    generator.completeStylesheet("p.csp", "www/p.css");
    after = generator.readTextFile("www/p.css", false);
  } catch (const std::logic_error&) {
    return 0;  // the program's error, reported as a run reports it
  }
  // Completion appends and collapses runs of empty lines; the old lines up to
  // its first empty line stay in front, as reading them back gives them.
  const std::size_t firstEmptyLine = before.find("\n\n");
  fuzz::writeFile(
      "kept.txt",
      before.substr(0, firstEmptyLine == std::string::npos ? before.size() : firstEmptyLine + 1));
  const std::string kept = generator.readTextFile("kept.txt", true);
  const bool written = out.str().find(" OK\r\n") != std::string::npos;
  if (written ? after.compare(0, kept.size(), kept) != 0 : after != before) std::abort();
  if (fuzz::temporaryFileLeft()) std::abort();
  return 0;
}
