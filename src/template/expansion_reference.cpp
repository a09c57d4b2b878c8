// A literal reference, the oracle the fast code is tested against. It keeps
// its own copies of the page syntax (the name characters, the marker texts,
// "IndexKihagy") instead of taking them from page_syntax.h, on purpose: a
// mistake in the shared header would otherwise hide in both.
#include "template/expansion_reference.h"

#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "text/string_utils.h"

namespace {

const char kOptionListName[] = "IndexKihagy";

// The errors, written here again: the oracle shares no routine with the
// engines it checks, not even the one that words their errors.
[[noreturn]] void raiseNestingTooDeep(const std::string& name) {
  throw std::logic_error("tul mely beagyazas: " + name);
}

[[noreturn]] void raisePageTooLarge(const char* pagePath) {
  throw std::logic_error(std::string("tul nagy lap: ") + pagePath);
}

std::string markerOf(const std::string& name) {
  return "<!-- $" + name + " -->";
}

const char* replacementOf(const PlaceholderValue& value) {
  return value.origin == OriginConfigured ? value.text.c_str() : "";
}

std::size_t countOccurrences(const std::string& text, const std::string& form) {
  std::size_t count = 0;
  for (std::size_t at = text.find(form); at != std::string::npos;
       at = text.find(form, at + form.size())) {
    ++count;
  }
  return count;
}

// The work of one page's expansion: a sweep that makes n replacements with a
// text of r bytes adds n * (r + 64), a block replacement adds m + 64, m the
// bytes put in for its marker; and from the first turn of an entry that
// finds more than limits.flatDollarForms "$" on the page on, every turn of a
// dollar, marker or block entry adds the page's size first.
struct Work {
  int64_t done = 0;
  bool searched = false;
  void add(int64_t steps, int64_t bytes, const ExpansionLimits& limits, const char* pagePath) {
    done += steps * (bytes + 64);
    if (done > limits.work) raisePageTooLarge(pagePath);
  }
  void turn(const std::string& pageText, const ExpansionLimits& limits, const char* pagePath) {
    if (!searched) {
      int64_t dollars = 0;
      for (char c : pageText) dollars += c == '$' ? 1 : 0;
      searched = dollars > limits.flatDollarForms;
    }
    if (!searched) return;
    done += static_cast<int64_t>(pageText.size());
    if (done > limits.work) raisePageTooLarge(pagePath);
  }
};

// replaceAll, after making sure that its result stays within the page limit
// and the work within its bound.
void replaceWithin(std::string& pageText, const std::string& form, const char* to,
                   const ExpansionLimits& limits, const char* pagePath, Work& work) {
  const int64_t toSize = static_cast<int64_t>(std::strlen(to));
  const int64_t growth = toSize - static_cast<int64_t>(form.size());
  const int64_t count = static_cast<int64_t>(countOccurrences(pageText, form));
  const int64_t size = static_cast<int64_t>(pageText.size()) + count * growth;
  if (size > limits.pageBytes) raisePageTooLarge(pagePath);
  work.add(count, toSize, limits, pagePath);
  replaceAll(pageText, form.c_str(), to);
}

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

// The option filter as the order of work states it: split, trim a copy of
// each line, compare its head, join.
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
  blockText = joinStrings(lines, "\n");
}

bool replaceBlock(std::string& pageText, const std::string& name, const PlaceholderValue& value,
                  const PlaceholderValue* optionList, const ExpansionLimits& limits,
                  const char* pagePath, Work& work) {
  const std::string beginMarker = "<!-- $" + name + "_begin -->";
  const std::string endMarker = "<!-- $" + name + "_end -->";
  const std::size_t begin = pageText.find(beginMarker);
  const std::size_t end = pageText.find(endMarker);
  if (begin == std::string::npos || end == std::string::npos) return false;
  const std::size_t innerStart = begin + beginMarker.size();
  if (end < innerStart) return false;

  std::string blockText;
  if (value.origin != OriginDiscovered) blockText = pageText.substr(innerStart, end - innerStart);
  int64_t markerBytes = 0;
  if (!blockText.empty()) {
    const std::string marker = markerOf(name);
    const std::size_t at = blockText.find(marker);
    if (at != std::string::npos) {
      blockText.replace(at, marker.size(), value.text);
      markerBytes = static_cast<int64_t>(value.text.size());
    }
    if (optionList != nullptr) dropListedOptions(blockText, optionList->text);
  }
  const std::size_t stretch = end + endMarker.size() - begin;
  if (static_cast<int64_t>(pageText.size() - stretch + blockText.size()) > limits.pageBytes) {
    raisePageTooLarge(pagePath);
  }
  work.add(1, markerBytes, limits, pagePath);
  pageText.replace(begin, stretch, blockText);
  return true;
}

}  // namespace

void expandTemplateReference(const PlaceholderTable& table, std::string& pageText,
                             const ExpansionLimits& limits, const char* pagePath) {
  if (static_cast<int64_t>(pageText.size()) > limits.pageBytes) raisePageTooLarge(pagePath);
  const PlaceholderValue* optionList = nullptr;
  auto found = table.find(kOptionListName);
  if (found != table.end() && found->second.origin == OriginConfigured) {
    optionList = &found->second;
  }

  // The recursion of nested passes written out: `passes` holds the next entry
  // of every pass under way, innermost last.
  std::vector<PlaceholderTable::const_iterator> passes{table.begin()};
  int64_t blockReplacements = 0;
  Work work;
  while (!passes.empty()) {
    if (passes.back() == table.end()) {
      collapseLineFeedRuns(pageText);
      passes.pop_back();
      continue;
    }
    const auto entry = passes.back()++;
    const std::string& name = entry->first;
    const PlaceholderValue& value = entry->second;
    if (name == kOptionListName) continue;
    if (value.kind == KindDollar || value.kind == KindMarker || value.kind == KindBlock ||
        value.kind == KindBlockWithMarker) {
      work.turn(pageText, limits, pagePath);
    }
    switch (value.kind) {
      case KindDollar:
        replaceWithin(pageText, "$" + name, replacementOf(value), limits, pagePath, work);
        break;
      case KindMarker:
        replaceWithin(pageText, markerOf(name), replacementOf(value), limits, pagePath, work);
        break;
      case KindBlockWithMarker:
      case KindBlock:
        if (replaceBlock(pageText, name, value, optionList, limits, pagePath, work)) {
          ++blockReplacements;
          if (static_cast<int64_t>(passes.size()) >= limits.depth ||
              blockReplacements >= limits.blockReplacements) {
            raiseNestingTooDeep(name);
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
