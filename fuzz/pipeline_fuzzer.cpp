// A whole run of the program over a small site packed into one input. The
// first part (fuzz_support.h) is the run's options: "-ignorefultxt" in it
// adds that flag; every further part is one file, its first line the file's
// path below the site and the rest its content. The run takes the default
// file lists and the output directory "www", which exists. Besides the
// sanitizers: no run, complete or failed, leaves a temporary file behind.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "generator.h"
#include "run/driver.h"

namespace {

// A path of plain components below the site: letters, digits, ".", "_" and
// "-", no "." or ".." component, no empty one.
bool isSitePath(const std::string& path) {
  if (path.empty() || path.size() > 100) return false;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string component = path.substr(start, end - start);
    if (component.empty() || component == "." || component == "..") return false;
    for (char c : component) {
      bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                   c == '.' || c == '_' || c == '-';
      if (!plain) return false;
    }
    if (end == path.size()) return true;
    start = end + 1;
  }
}

// The pages' file names come from the configurations: a name that climbs out
// of the output directory would have the run write outside the scratch
// directory. Reads each variant's configuration as the run will and tells
// whether any file name holds "..".
bool namesLeaveTheSite(bool ignoreMissing) {
  const char* const variants[][2] = {{"fulek.cfg", "fulek.htp"},
                                     {"m.cfg", "m.htp"},
                                     {"app.cfg", "app.htp"},
                                     {"vak.cfg", "vak.htp"}};
  std::ostringstream out, err;
  Generator generator(out, err);
  for (const auto& variant : variants) {
    LanguageTables tables;
    TemplateTexts templates;
    try {
      generator.readConfiguration(tables, templates, variant[0], variant[1], ignoreMissing);
    } catch (const std::logic_error&) {
      return false;  // the run ends here, before this variant writes
    }
    for (const auto& table : tables) {
      auto name = table.second.find("");
      if (name != table.second.end() && name->second.text.find("..") != std::string::npos) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::splitParts(data, size);
  fuzz::ScratchDirectory scratch;
  std::filesystem::create_directory("www");
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::size_t lineFeed = parts[i].find('\n');
    const std::string path = parts[i].substr(0, lineFeed);
    // A file at the temporary name is the run's own business, tested where a
    // case can say what must become of it.
    if (!isSitePath(path) || path == ".varnok-tmp" ||
        path.find("/.varnok-tmp") != std::string::npos) {
      continue;
    }
    // A file and a directory of one name: the later part is left out.
    fuzz::writeFile(path, lineFeed == std::string::npos ? "" : parts[i].substr(lineFeed + 1));
  }
  const bool ignoreMissing = fuzz::part(parts, 0).find("-ignorefultxt") != std::string::npos;
  if (namesLeaveTheSite(ignoreMissing)) return 0;

  std::vector<const char*> argv = {"varnok"};
  if (ignoreMissing) argv.push_back("-ignorefultxt");
  std::ostringstream out, err;
  const int status = runVarnok(static_cast<int>(argv.size()), argv.data(), out, err);
  if (status != 0 && status != 1) std::abort();
  if (fuzz::temporaryFileLeft()) std::abort();
  return 0;
}
