#include "run/page_findings.h"

#include <cstring>

#include "generator.h"
#include "platform/platform.h"
#include "text/string_utils.h"
#include "text/text_files.h"

namespace {

// The bytes that reading back trims at the start of a line, and at its end.
// Reading back trims a line at its ends only (text/text_files.h), so a line
// reads back unchanged unless its first byte is one of the first set or its
// last byte one of the second; which bytes those are is asked of lineAsRead,
// the rule itself, once.
struct TrimmedBytes {
  bool atStart[256] = {};
  bool atEnd[256] = {};

  TrimmedBytes() {
    for (int c = 0; c < 256; ++c) {
      const std::string start = std::string(1, static_cast<char>(c)) + "x";
      const std::string end = "x" + std::string(1, static_cast<char>(c));
      atStart[c] = lineAsRead(start) != start;
      atEnd[c] = lineAsRead(end) != end;
    }
  }
};

}  // namespace

std::size_t findUnstableLine(const std::string& content) {
  static const TrimmedBytes trimmed;
  const char* bytes = content.data();
  const std::size_t size = content.size();
  for (std::size_t start = 0; start < size;) {
    const void* found = std::memchr(bytes + start, '\n', size - start);
    // A last line without its line feed gains one.
    if (found == nullptr) return start;
    const std::size_t end = static_cast<std::size_t>(static_cast<const char*>(found) - bytes);
    if (end > start && (trimmed.atStart[static_cast<unsigned char>(bytes[start])] ||
                        trimmed.atEnd[static_cast<unsigned char>(bytes[end - 1])])) {
      return start;
    }
    start = end + 1;
  }
  return std::string::npos;
}

namespace {

bool isLanguageDirectoryName(const std::string& name) {
  return name.size() == 3 && Generator::isIdentifier(name);
}

// The path of the page `pageName` in the subdirectory `directory` of
// `outputDir`, formed as the pipeline forms a page's path; false where it
// does not fit a PathBuffer.
bool formPagePath(const std::string& outputDir, const std::string& directory,
                  const std::string& pageName, PathBuffer& directoryPath, PathBuffer& path) {
  if (outputDir.size() >= PathBuffer::kSize) return false;
  copyIntoPathBuffer(directoryPath, outputDir.c_str());
  if (!platform::tryPathAppend(directoryPath, directory.c_str())) return false;
  path = directoryPath;
  return platform::tryPathAppend(path, pageName.c_str());
}

}  // namespace

std::vector<StalePage> findStalePages(const std::string& outputDir, const std::string& pageName,
                                      const TemplateTexts& templates, const MadePages& made) {
  std::vector<StalePage> stale;
  std::vector<std::string> entries;
  platform::listDirectory(outputDir, entries);
  for (const std::string& directory : entries) {
    if (!isLanguageDirectoryName(directory)) continue;
    std::string code = directory;
    toLowerCase(code);
    if (templates.count(code) != 0 || made.count({code, pageName}) != 0) continue;
    PathBuffer directoryPath, path;
    if (!formPagePath(outputDir, directory, pageName, directoryPath, path)) continue;
    if (platform::entryTypeOf(path.str()) != platform::EntryRegularFile) continue;
    stale.push_back({path.str(), code, directoryPath.str()});
  }
  return stale;
}

std::vector<StalePage> StalePageSearch::variantEnded(const std::string& outputDir,
                                                     const char* configPath,
                                                     const LanguageTables& tables,
                                                     const TemplateTexts& templates) {
  if (tables.empty() || outputDir.empty()) return {};
  // The base table's file name names the pages of every language, as the
  // pipeline takes it.
  const std::string& pageName = tables.begin()->second.begin()->second.text;
  std::vector<StalePage> stale = findStalePages(outputDir, pageName, templates, made_);
  for (const auto& entry : tables) made_.insert({entry.first, pageName});
  for (const StalePage& page : stale) found_.push_back({page, pageName, configPath});
  return stale;
}
