#include "run/findings.h"

#include <algorithm>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"
#include "page_syntax.h"
#include "stylesheet/rule_completion.h"
#include "text/encoding.h"
#include "text/string_utils.h"
#include "text/text_files.h"

const char kByteOrderMark[] = "\xEF\xBB\xBF";

bool startsWithByteOrderMark(const std::string& text) {
  return text.compare(0, 3, kByteOrderMark) == 0;
}

namespace {

bool isContinuation(unsigned char byte, unsigned char low = 0x80, unsigned char high = 0xBF) {
  return byte >= low && byte <= high;
}

// The length of the well-formed UTF-8 sequence of two to four bytes at `at`,
// or 0.
std::size_t sequenceLength(const std::string& text, std::size_t at) {
  auto byte = [&](std::size_t k) {
    return at + k < text.size() ? static_cast<unsigned char>(text[at + k]) : 0;
  };
  const unsigned char lead = byte(0);
  if (lead >= 0xC2 && lead <= 0xDF) return isContinuation(byte(1)) ? 2 : 0;
  if (lead >= 0xE0 && lead <= 0xEF) {
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;
    return isContinuation(byte(1), low, high) && isContinuation(byte(2)) ? 3 : 0;
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;
    return isContinuation(byte(1), low, high) && isContinuation(byte(2)) && isContinuation(byte(3))
               ? 4
               : 0;
  }
  return 0;
}

// Every block marker of `templateText` with the given `suffix` (the close of
// a begin or an end marker): name -> positions in text order.
std::map<std::string, std::vector<std::size_t>> blockMarkers(const std::string& templateText,
                                                             std::string_view suffix) {
  static const std::string opening = std::string(syntax::kMarkerOpen) + syntax::kDollar;
  std::map<std::string, std::vector<std::size_t>> markers;
  for (std::size_t at = templateText.find(suffix); at != std::string::npos;
       at = templateText.find(suffix, at + 1)) {
    // The name runs back from the suffix over name characters to the "$".
    std::size_t nameStart = at;
    while (nameStart > 0 && syntax::isNameCharacter(templateText[nameStart - 1])) {
      --nameStart;
    }
    if (nameStart == at || nameStart < opening.size() ||
        templateText.compare(nameStart - opening.size(), opening.size(), opening) != 0) {
      continue;
    }
    markers[templateText.substr(nameStart, at - nameStart)].push_back(nameStart - opening.size());
  }
  return markers;
}

}  // namespace

std::size_t findUtf8Sequence(const std::string& text, std::size_t from) {
  for (std::size_t at = from; at < text.size(); ++at) {
    if (sequenceLength(text, at) != 0) return at;
  }
  return std::string::npos;
}

int32_t lineOf(const std::string& text, std::size_t position) {
  const std::size_t end = std::min(position, text.size());
  return 1 + static_cast<int32_t>(std::count(text.begin(), text.begin() + end, '\n'));
}

std::vector<UnpairedMarker> unpairedBlockMarkers(const std::string& templateText) {
  const auto begins = blockMarkers(templateText, syntax::kBeginClose);
  const auto ends = blockMarkers(templateText, syntax::kEndClose);
  std::set<std::string> names;
  for (const auto& entry : begins) names.insert(entry.first);
  for (const auto& entry : ends) names.insert(entry.first);

  std::vector<UnpairedMarker> unpaired;
  static const std::vector<std::size_t> none;
  for (const std::string& name : names) {
    const auto foundBegins = begins.find(name);
    const auto foundEnds = ends.find(name);
    const auto& b = foundBegins == begins.end() ? none : foundBegins->second;
    const auto& e = foundEnds == ends.end() ? none : foundEnds->second;
    std::size_t i = 0, k = 0;
    while (i < b.size() && k < e.size()) {
      if (e[k] < b[i]) {
        unpaired.push_back({name, e[k++], false});
      } else {
        ++i;
        ++k;
      }
    }
    for (; i < b.size(); ++i) unpaired.push_back({name, b[i], true});
    for (; k < e.size(); ++k) unpaired.push_back({name, e[k], false});
  }
  std::sort(unpaired.begin(), unpaired.end(), [](const UnpairedMarker& x, const UnpairedMarker& y) {
    return x.position < y.position;
  });
  return unpaired;
}

std::size_t findUnstableLine(const std::string& content) {
  std::size_t start = 0;
  while (start < content.size()) {
    std::size_t lineFeed = content.find('\n', start);
    if (lineFeed == std::string::npos) return start;
    const std::string line = content.substr(start, lineFeed - start);
    if (lineAsRead(line) != line) return start;
    start = lineFeed + 1;
  }
  return std::string::npos;
}

bool isBlank(const std::string& text) {
  return text.find_first_not_of(" \t\r\n") == std::string::npos;
}

std::size_t findUnclosedComment(const std::string& block) {
  for (std::size_t open = block.find("/*"); open != std::string::npos;) {
    std::size_t close = block.find("*/", open + 2);
    if (close == std::string::npos) return open;
    open = block.find("/*", close + 2);
  }
  return std::string::npos;
}

namespace {

// The line of the first UTF-8 sequence of `text` after a byte order mark at
// its start, or 0.
int32_t utf8Line(const std::string& text) {
  const std::size_t at = findUtf8Sequence(text, startsWithByteOrderMark(text) ? 3 : 0);
  return at == std::string::npos ? 0 : lineOf(text, at);
}

// The first line of the configuration, counted as the reader counts, that
// the reader keeps as it is although it holds UTF-8; 0 when none does.
// Blank and comment lines reach no page and do not count.
int32_t unconvertedConfigLine(const std::string& configText) {
  TextList lines;
  splitString(lines, configText, "\n", true);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (i == 0 && startsWithByteOrderMark(line)) line.erase(0, 3);
    trim(line, " ");
    if (line.empty() || line[0] == '#') continue;
    replaceAll(line, "\t", " ");
    while (replaceAll(line, "  ", " ")) {
    }
    if (detectEncoding(line.c_str()) != EncodingUtf8 &&
        findUtf8Sequence(line) != std::string::npos) {
      return static_cast<int32_t>(i + 1);
    }
  }
  return 0;
}

}  // namespace

void FindingsReport::warn(const std::string& file, int32_t line, const std::string& sentence,
                          bool advice) {
  if (!advice) ++counted_;
  err_ << "varnok: warning: " << file;
  if (line > 0) err_ << "(" << Generator::numberText(line) << ")";
  err_ << ": " << sentence << "\r\n";
}

void FindingsReport::variantBegins() {
  setLines_.clear();
  switchedOff_.clear();
  textFiles_.clear();
  pages_.clear();
}

void FindingsReport::setLine(const std::string& code, const std::string& name, int32_t line) {
  setLines_.push_back({code, name, line});
}

void FindingsReport::switchedOff(const std::string& code, const std::string& name) {
  switchedOff_[code].insert(name);
}

void FindingsReport::textFileRead(const std::string& path, const std::string& content) {
  textFiles_.push_back({path, content});
}

void FindingsReport::pageJudged(const std::string& path, const std::string& old,
                                const std::string& content) {
  pages_.push_back({path, old, content});
}

void FindingsReport::variantEnded(const char* configPath, const char* templatePath,
                                  const LanguageTables& tables, const TemplateTexts& templates) {
  auto templatePathOf = [&](const std::string& code) {
    return Generator::pathWithSuffix(templatePath, code.c_str());
  };
  auto templateOf = [&](const std::string& code) -> const std::string& {
    return templates.at(code);
  };

  // Only the templates of the languages that get a page are looked at: the
  // codes of the tables.

  // Names a template uses that nothing sets: expansion removes them.
  for (const auto& [code, table] : tables) {
    const std::string& text = templateOf(code);
    const auto off = switchedOff_.find(code);
    std::vector<std::pair<std::size_t, std::string>> unset;
    for (const auto& [name, value] : table) {
      if (value.origin != OriginDiscovered || name == syntax::kOptionListName) continue;
      if (off != switchedOff_.end() && off->second.count(name) != 0) continue;
      unset.emplace_back(text.find(syntax::dollarForm(name)), name);
    }
    std::sort(unset.begin(), unset.end());
    for (const auto& [position, name] : unset) {
      warn(
          templatePathOf(code), lineOf(text, position),
          "$" + name + " is used but not set in " + configPath + ", so it is left out of the page");
    }
  }

  // Names set that their template never uses.
  for (const SetLine& set : setLines_) {
    if (set.name == syntax::kOptionListName) continue;
    if (Generator::classifyPlaceholder(templateOf(set.code), set.name) != KindAbsent) continue;
    warn(configPath, set.line,
         "+" + set.name + " is set but " + templatePathOf(set.code) + " does not use it");
  }

  for (const auto& entry : tables) {
    const std::string& code = entry.first;
    for (const UnpairedMarker& marker : unpairedBlockMarkers(templateOf(code))) {
      const std::string begin = syntax::beginMarker(marker.name);
      const std::string end = syntax::endMarker(marker.name);
      warn(templatePathOf(code), lineOf(templateOf(code), marker.position),
           marker.begin ? begin + " has no " + end + " after it, so the block is not filled"
                        : end + " has no " + begin + " before it, so the block is not filled");
    }
  }

  // Byte order marks, then UTF-8 that stays as it is. A text file read for
  // several languages is one file.
  const std::string configText = output_.readText(configPath, true);
  std::vector<const TextFileRead*> textFiles;
  std::set<std::string> seen;
  for (const TextFileRead& file : textFiles_) {
    if (seen.insert(file.path).second) textFiles.push_back(&file);
  }
  if (startsWithByteOrderMark(configText)) {
    warn(configPath, 0,
         "begins with a UTF-8 byte order mark, which becomes part of its first line");
  }
  for (const auto& entry : tables) {
    if (startsWithByteOrderMark(templateOf(entry.first))) {
      warn(templatePathOf(entry.first), 0,
           "begins with a UTF-8 byte order mark, which makes browsers read the page as UTF-8");
    }
  }
  for (const TextFileRead* file : textFiles) {
    if (startsWithByteOrderMark(file->content)) {
      warn(file->path, 0, "begins with a UTF-8 byte order mark, which is copied into the page");
    }
  }
  if (int32_t line = unconvertedConfigLine(configText)) {
    warn(configPath, line,
         "holds UTF-8 that stays unconverted, since the line is not taken as UTF-8");
  }
  for (const auto& entry : tables) {
    if (int32_t line = utf8Line(templateOf(entry.first))) {
      warn(templatePathOf(entry.first), line,
           "holds UTF-8, which is copied into the page unconverted");
    }
  }
  for (const TextFileRead* file : textFiles) {
    if (detectEncoding(file->content.c_str()) == EncodingUtf8) continue;
    if (int32_t line = utf8Line(file->content)) {
      warn(file->path, line,
           "holds UTF-8 that stays unconverted, since the file is not taken as UTF-8");
    }
  }

  for (const PageJudged& page : pages_) {
    if (!isBlank(page.old) && isBlank(page.content)) {
      warn(page.path, 0, "holds text now and would become empty");
    }
  }
  for (const PageJudged& page : pages_) {
    const std::size_t at = findUnstableLine(page.content);
    if (at == std::string::npos) continue;
    warn(page.path, lineOf(page.content, at),
         "this line does not read back as written (a blank or a tab at its end, a tab at its "
         "start, or no line feed after it), so the page is rewritten on every run");
  }
}

void FindingsReport::stylesheetCompleted(const char* patchPath, const char* stylesheetPath,
                                         const std::string& patch,
                                         const std::vector<std::string>& blocks,
                                         const std::vector<bool>& appended) {
  // Each block is where the scan for required blocks found it.
  std::vector<std::size_t> starts;
  std::size_t scan = 0;
  for (const std::string& block : blocks) {
    starts.push_back(patch.find(block, scan));
    scan = starts.back() + block.size() - 1;
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (!appended[i]) continue;
    warn(patchPath, lineOf(patch, starts[i]),
         "the required block of '" + selectorOf(blocks[i]) + "' would be appended to " +
             stylesheetPath,
         true);
  }
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t open = findUnclosedComment(blocks[i]);
    if (open == std::string::npos) continue;
    warn(patchPath, lineOf(patch, starts[i] + open),
         "the required block of '" + selectorOf(blocks[i]) +
             "' has a /* without */ before its closing }, so it ends inside the comment");
  }
}
