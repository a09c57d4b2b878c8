#include "template/expansion.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "generator.h"
#include "text/string_utils.h"

namespace {

const char kOptionListName[] = "IndexKihagy";

std::string markerOf(const std::string& name) {
  return "<!-- $" + name + " -->";
}

// What a dollar form or marker becomes. Only a configured value fills it; a
// discovered name leaves nothing in the page. The text counts up to its first
// zero byte, as replaceAll reads it.
const char* replacementOf(const PlaceholderValue& value) {
  return value.origin == OriginConfigured ? value.text.c_str() : "";
}

// Equal when `head` and `option` have the same length and the same bytes, the
// letters A to Z compared without their case.
bool equalIgnoringAsciiCase(const std::string& head, const std::string& option) {
  if (head.size() != option.size()) return false;
  for (std::size_t i = 0; i < head.size(); ++i) {
    char a = head[i], b = option[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<char>(a - 'A' + 'a');
    if (b >= 'A' && b <= 'Z') b = static_cast<char>(b - 'A' + 'a');
    if (a != b) return false;
  }
  return true;
}

// Drops from `blockText` every line that, after its leading spaces and tabs,
// begins with the option element of one of the values in `optionList`.
void dropListedOptions(std::string& blockText, const std::string& optionList) {
  TextList values;
  splitString(values, optionList, " ", true);
  TextList lines;
  splitString(lines, blockText, "\n", true);
  std::size_t index = 0;
  while (index < lines.size()) {
    std::string line = lines[index];
    trim(line, " \t");
    bool listed = false;
    for (const std::string& value : values) {
      const std::string option = "<option value=\"" + value + "\">";
      if (equalIgnoringAsciiCase(line.substr(0, option.size()), option)) {
        listed = true;
        break;
      }
    }
    if (listed) {
      lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
    } else {
      ++index;
    }
  }
  // The split yields no empty last field, so a block text that ended in a line
  // feed has lost it here, also when no line was dropped.
  blockText = joinStrings(lines, "\n");
}

// Replaces the first block of `name` in `pageText` by what the entry keeps of
// it. Returns false, leaving the text as it is, when the block is incomplete:
// a marker missing, or the first end marker before the end of the first begin
// marker.
bool replaceBlock(std::string& pageText, const std::string& name, const PlaceholderValue& value,
                  const PlaceholderValue* optionList) {
  const std::string beginMarker = "<!-- $" + name + "_begin -->";
  const std::string endMarker = "<!-- $" + name + "_end -->";
  const std::size_t begin = pageText.find(beginMarker);
  const std::size_t end = pageText.find(endMarker);
  if (begin == std::string::npos || end == std::string::npos) return false;
  const std::size_t innerStart = begin + beginMarker.size();
  if (end < innerStart) return false;

  std::string blockText;
  if (value.origin != OriginDiscovered) blockText = pageText.substr(innerStart, end - innerStart);
  if (!blockText.empty()) {
    const std::string marker = markerOf(name);
    const std::size_t at = blockText.find(marker);
    if (at != std::string::npos) blockText.replace(at, marker.size(), value.text);
    if (optionList != nullptr) dropListedOptions(blockText, optionList->text);
  }
  pageText.replace(begin, end + endMarker.size() - begin, blockText);
  return true;
}

[[noreturn]] void raiseTooDeep(const std::string& name) {
  throw std::logic_error("tul mely beagyazas: " + name);
}

}  // namespace

void expandTemplateWithin(const PlaceholderTable& table, std::string& pageText,
                          const ExpansionLimits& limits) {
  const PlaceholderValue* optionList = nullptr;
  auto found = table.find(kOptionListName);
  if (found != table.end() && found->second.origin == OriginConfigured) {
    optionList = &found->second;
  }

  // A pass walks the entries in key order. Every block replacement interrupts
  // it for a complete nested pass over all entries on the changed text; then
  // it goes on with its next entry. `passes` holds, innermost last, the next
  // entry of every pass under way: it is the recursion written out, so the
  // depth of the nesting costs no call stack.
  std::vector<PlaceholderTable::const_iterator> passes{table.begin()};
  int64_t blockReplacements = 0;
  while (!passes.empty()) {
    if (passes.back() == table.end()) {
      // Each pass, nested ones included, ends by shortening runs of line feeds.
      collapseLineFeedRuns(pageText);
      passes.pop_back();
      continue;
    }
    const auto entry = passes.back()++;
    const std::string& name = entry->first;
    const PlaceholderValue& value = entry->second;
    if (name == kOptionListName) continue;
    switch (value.kind) {
      case KindDollar:
        replaceAll(pageText, ("$" + name).c_str(), replacementOf(value));
        break;
      case KindMarker:
        replaceAll(pageText, markerOf(name).c_str(), replacementOf(value));
        break;
      case KindBlockWithMarker:
      case KindBlock:
        if (replaceBlock(pageText, name, value, optionList)) {
          ++blockReplacements;
          if (static_cast<int64_t>(passes.size()) >= limits.depth ||
              blockReplacements >= limits.blockReplacements) {
            raiseTooDeep(name);
          }
          passes.push_back(table.begin());
        }
        break;
      case KindAbsent:
      case KindFileName:
        break;
    }
  }
}

void Generator::expandTemplate(const PlaceholderTable& table, std::string& pageText) {
  expandTemplateWithin(table, pageText, kExpansionLimits);
}
