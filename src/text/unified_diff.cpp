#include "text/unified_diff.h"

#include <dtl/dtl.hpp>

#include <algorithm>
#include <cstddef>
#include <vector>

namespace {

// A line keeps its line feed, so that a last line without one differs from
// the same line with one, as it does for diff.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t lineFeed = text.find('\n', start);
    std::size_t end = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

struct Edit {
  dtl::edit_t type;  // dtl::SES_COMMON, SES_DELETE or SES_ADD
  std::string line;
};

// The shortest edit script from dtl, with each run of changes written as diff
// writes it: the removed lines first, then the added ones.
std::vector<Edit> editScript(const std::vector<std::string>& oldLines,
                             const std::vector<std::string>& newLines) {
  dtl::Diff<std::string, std::vector<std::string>> diff(oldLines, newLines);
  diff.compose();
  std::vector<Edit> script;
  std::vector<Edit> added;
  for (const auto& [line, info] : diff.getSes().getSequence()) {
    if (info.type == dtl::SES_ADD) {
      added.push_back({info.type, line});
      continue;
    }
    if (info.type == dtl::SES_COMMON) {
      script.insert(script.end(), added.begin(), added.end());
      added.clear();
    }
    script.push_back({info.type, line});
  }
  script.insert(script.end(), added.begin(), added.end());
  return script;
}

// A hunk header's range: `first` is the number of the range's first line,
// `count` its length. diff writes an empty range as the line before it.
std::string rangeText(std::size_t first, std::size_t count) {
  if (count == 0) return std::to_string(first - 1) + ",0";
  if (count == 1) return std::to_string(first);
  return std::to_string(first) + "," + std::to_string(count);
}

void appendLine(std::string& diff, char mark, const std::string& line, const char* lineEnd) {
  diff += mark;
  if (!line.empty() && line.back() == '\n') {
    diff.append(line, 0, line.size() - 1);
    diff += lineEnd;
  } else {
    diff += line;
    diff += lineEnd;
    diff += "\\ No newline at end of file";
    diff += lineEnd;
  }
}

// The escape letter of a byte that a quoted name writes as a backslash and a
// letter, or 0.
char escapeLetter(unsigned char byte) {
  switch (byte) {
    case '\t':
      return 't';
    case '\r':
      return 'r';
    case '\n':
      return 'n';
    case '"':
      return '"';
    case '\\':
      return '\\';
    default:
      return 0;
  }
}

bool needsQuotes(unsigned char byte) {
  return byte == ' ' || byte == '"' || byte == '\\' || byte < 0x20 || byte >= 0x7F;
}

}  // namespace

std::string quotedFileName(const std::string& name) {
  if (std::none_of(name.begin(), name.end(),
                   [](char c) { return needsQuotes(static_cast<unsigned char>(c)); })) {
    return name;
  }
  std::string quoted = "\"";
  for (const char c : name) {
    const unsigned char byte = static_cast<unsigned char>(c);
    if (const char letter = escapeLetter(byte)) {
      quoted += '\\';
      quoted += letter;
    } else if (byte != ' ' && needsQuotes(byte)) {
      quoted += '\\';
      quoted += static_cast<char>('0' + (byte >> 6));
      quoted += static_cast<char>('0' + ((byte >> 3) & 7));
      quoted += static_cast<char>('0' + (byte & 7));
    } else {
      quoted += c;
    }
  }
  quoted += '"';
  return quoted;
}

std::string unifiedDiff(const std::string& oldName, const std::string& newName,
                        const std::string& oldText, const std::string& newText, int context,
                        const char* lineEnd) {
  if (oldText == newText) return std::string();
  const std::vector<Edit> script = editScript(linesOf(oldText), linesOf(newText));
  const std::size_t around = context < 0 ? 0 : static_cast<std::size_t>(context);

  std::string diff =
      "--- " + quotedFileName(oldName) + lineEnd + "+++ " + quotedFileName(newName) + lineEnd;
  // Line numbers before each edit, 1-based, on both sides.
  std::vector<std::size_t> oldNumber(script.size() + 1), newNumber(script.size() + 1);
  oldNumber[0] = newNumber[0] = 1;
  for (std::size_t i = 0; i < script.size(); ++i) {
    oldNumber[i + 1] = oldNumber[i] + (script[i].type != dtl::SES_ADD ? 1 : 0);
    newNumber[i + 1] = newNumber[i] + (script[i].type != dtl::SES_DELETE ? 1 : 0);
  }

  std::size_t i = 0;
  while (i < script.size()) {
    if (script[i].type == dtl::SES_COMMON) {
      ++i;
      continue;
    }
    // A hunk runs from `around` lines before its first change to `around`
    // lines after its last; changes closer than twice that share one hunk.
    const std::size_t start = i >= around ? i - around : 0;
    std::size_t lastChange = i;
    std::size_t next = i + 1;
    while (next < script.size()) {
      if (script[next].type != dtl::SES_COMMON) {
        lastChange = next;
      } else if (next - lastChange > 2 * around) {
        break;
      }
      ++next;
    }
    const std::size_t end = std::min(script.size(), lastChange + around + 1);
    diff += "@@ -" + rangeText(oldNumber[start], oldNumber[end] - oldNumber[start]) + " +" +
            rangeText(newNumber[start], newNumber[end] - newNumber[start]) + " @@" + lineEnd;
    for (std::size_t k = start; k < end; ++k) {
      const char mark = script[k].type == dtl::SES_COMMON   ? ' '
                        : script[k].type == dtl::SES_DELETE ? '-'
                                                            : '+';
      appendLine(diff, mark, script[k].line, lineEnd);
    }
    i = end;
  }
  return diff;
}
