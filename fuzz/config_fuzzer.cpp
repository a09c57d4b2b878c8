// The configuration reader, with placeholder discovery after it. One input is
// the configuration, the base template and the templates of the languages eng
// and ger, in parts (fuzz_support.h). Besides the sanitizers: every table's
// key is the base language or a three-character code in lower case, and every
// language with a table has a template.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

#include "fuzz_support.h"
#include "generator.h"

namespace {

bool isLanguageKey(const std::string& code) {
  if (code.empty()) return true;
  if (code.size() != 3) return false;
  for (char c : code) {
    if (!(c == '_' || (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::splitParts(data, size);
  fuzz::ScratchDirectory scratch;
  fuzz::writeFile("p.cfg", fuzz::part(parts, 0));
  fuzz::writeFile("p.htp", fuzz::part(parts, 1));
  if (parts.size() > 2) fuzz::writeFile("p.eng.htp", fuzz::part(parts, 2));
  if (parts.size() > 3) fuzz::writeFile("p.ger.htp", fuzz::part(parts, 3));

  std::ostringstream out, err;
  Generator generator(out, err);
  LanguageTables tables;
  TemplateTexts templates;
  try {
    // Missing language templates read as empty, so that every declared
    // language goes on to be read.
    generator.readConfiguration(tables, templates, "p.cfg", "p.htp", true);
    Generator::addDiscoveredPlaceholders(tables, templates);
  } catch (const std::logic_error&) {
    return 0;  // the program's error, reported as a run reports it
  }
  for (const auto& entry : tables) {
    if (!isLanguageKey(entry.first) || templates.count(entry.first) == 0) std::abort();
  }
  return 0;
}
