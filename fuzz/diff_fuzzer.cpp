// The unified diff of two texts, read back as patch reads it: its header names
// unquote to the name it was given, and its hunks, applied strictly (every
// context and removed line exactly where its header puts it, no fuzz), turn
// the old text into the new one, byte for byte. One input is the old text,
// the new text and a file name.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "text/unified_diff.h"

namespace {

const char kNoNewline[] = "\\ No newline at end of file";

// Reads the diff line by line, each without its line feed; every line of a
// diff written with "\n" ends in one.
class DiffReader {
 public:
  explicit DiffReader(const std::string& diff) : diff_(diff) {}

  bool atEnd() const { return at_ >= diff_.size(); }

  std::string next() {
    const std::size_t lineFeed = diff_.find('\n', at_);
    if (lineFeed == std::string::npos) std::abort();
    std::string line = diff_.substr(at_, lineFeed - at_);
    at_ = lineFeed + 1;
    return line;
  }

  bool nextIs(const std::string& line) const {
    return diff_.compare(at_, line.size() + 1, line + "\n") == 0;
  }

 private:
  const std::string& diff_;
  std::size_t at_ = 0;
};

// A header's name as patch reads it: as it stands, or between double quotes
// with the escapes \t \r \n \" \\ and three octal digits.
std::string unquoted(const std::string& field) {
  if (field.empty() || field[0] != '"') {
    for (char c : field) {
      const unsigned char byte = static_cast<unsigned char>(c);
      if (byte <= ' ' || byte >= 0x7F || c == '"' || c == '\\') std::abort();
    }
    return field;
  }
  if (field.size() < 2 || field.back() != '"') std::abort();
  std::string name;
  for (std::size_t i = 1; i + 1 < field.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(field[i]);
    // Inside the quotes only printable bytes and blanks stand as they are.
    if (byte < ' ' || byte >= 0x7F || byte == '"') std::abort();
    if (byte != '\\') {
      name += field[i];
      continue;
    }
    if (++i + 1 >= field.size()) std::abort();
    switch (field[i]) {
      case 't':
        name += '\t';
        break;
      case 'r':
        name += '\r';
        break;
      case 'n':
        name += '\n';
        break;
      case '"':
      case '\\':
        name += field[i];
        break;
      default: {
        if (i + 3 > field.size() - 1) std::abort();
        int value = 0;
        for (int k = 0; k < 3; ++k, ++i) {
          if (field[i] < '0' || field[i] > '7') std::abort();
          value = value * 8 + (field[i] - '0');
        }
        --i;
        if (value > 0xFF) std::abort();
        name += static_cast<char>(value);
      }
    }
  }
  return name;
}

// "first[,count]" of a hunk header, from `at`; the count is 1 when left out.
void readRange(const std::string& header, std::size_t& at, std::size_t& first, std::size_t& count) {
  auto number = [&]() {
    if (at >= header.size() || header[at] < '0' || header[at] > '9') std::abort();
    std::size_t value = 0;
    while (at < header.size() && header[at] >= '0' && header[at] <= '9') {
      value = value * 10 + static_cast<std::size_t>(header[at++] - '0');
      if (value > (1u << 30)) std::abort();
    }
    return value;
  };
  first = number();
  count = 1;
  if (at < header.size() && header[at] == ',') {
    ++at;
    count = number();
  }
}

void expect(bool condition) {
  if (!condition) std::abort();
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t lineFeed = text.find('\n', start);
    std::size_t end = lineFeed == std::string::npos ? text.size() : lineFeed + 1;
    lines.push_back(text.substr(start, end - start));
    start = end;
  }
  return lines;
}

// The new text that the hunks of `diff` make of `oldText`.
std::string applied(DiffReader& diff, const std::string& oldText) {
  const std::vector<std::string> oldLines = linesOf(oldText);
  std::string result;
  std::size_t resultLines = 0;
  std::size_t consumed = 0;  // old lines used so far
  while (!diff.atEnd()) {
    const std::string header = diff.next();
    expect(header.compare(0, 4, "@@ -") == 0);
    std::size_t at = 4, oldFirst, oldCount, newFirst, newCount;
    readRange(header, at, oldFirst, oldCount);
    expect(header.compare(at, 2, " +") == 0);
    at += 2;
    readRange(header, at, newFirst, newCount);
    expect(header.substr(at) == " @@");
    // An empty range names the line before it.
    const std::size_t oldStart = oldCount == 0 ? oldFirst : oldFirst - 1;
    const std::size_t newStart = newCount == 0 ? newFirst : newFirst - 1;
    expect(oldStart >= consumed && oldStart + oldCount <= oldLines.size());
    for (; consumed < oldStart; ++consumed, ++resultLines) result += oldLines[consumed];
    expect(resultLines == newStart);
    std::size_t removed = 0, added = 0;
    while (removed < oldCount || added < newCount) {
      const std::string line = diff.next();
      expect(!line.empty());
      std::string text = line.substr(1) + "\n";
      if (diff.nextIs(kNoNewline)) {
        diff.next();
        text.pop_back();
      }
      if (line[0] == ' ' || line[0] == '-') {
        expect(removed < oldCount && oldLines[consumed] == text);
        ++consumed;
        ++removed;
      }
      if (line[0] == ' ' || line[0] == '+') {
        expect(added < newCount);
        result += text;
        ++resultLines;
        ++added;
      }
      expect(line[0] == ' ' || line[0] == '-' || line[0] == '+');
    }
  }
  for (; consumed < oldLines.size(); ++consumed) result += oldLines[consumed];
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::splitParts(data, size);
  const std::string& oldText = fuzz::part(parts, 0);
  const std::string& newText = fuzz::part(parts, 1);
  const std::string& name = fuzz::part(parts, 2);

  const std::string diff = unifiedDiff(name, name, oldText, newText, 3, "\n");
  if (oldText == newText) {
    expect(diff.empty());
    return 0;
  }
  DiffReader reader(diff);
  const std::string oldHeader = reader.next();
  const std::string newHeader = reader.next();
  expect(oldHeader.compare(0, 4, "--- ") == 0 && newHeader.compare(0, 4, "+++ ") == 0);
  expect(unquoted(oldHeader.substr(4)) == name && unquoted(newHeader.substr(4)) == name);
  expect(applied(reader, oldText) == newText);
  return 0;
}
