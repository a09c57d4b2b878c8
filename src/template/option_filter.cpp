#include "template/option_filter.h"

#include <cstddef>
#include <cstring>

#include "page_syntax.h"
#include "text/string_utils.h"

namespace {

// True when `line` begins, after its spaces and tabs, with `option`, the
// letters A to Z compared without their case. This is the test on the line
// trimmed at both ends: an option text ends in ">", which trimming at the end
// never reaches.
bool beginsWithOption(const char* line, std::size_t size, const std::string& option) {
  std::size_t start = 0;
  while (start < size && (line[start] == ' ' || line[start] == '\t')) ++start;
  if (size - start < option.size()) return false;
  for (std::size_t i = 0; i < option.size(); ++i) {
    if (syntax::foldedOptionByte(line[start + i]) != syntax::foldedOptionByte(option[i]))
      return false;
  }
  return true;
}

}  // namespace

void dropListedOptions(std::string& blockText, const std::string& optionList) {
  TextList values;
  splitString(values, optionList, " ", true);
  TextList options;
  for (const std::string& value : values) options.push_back(syntax::optionText(value));

  // The lines are the text split at line feeds, a final line feed starting no
  // line of its own; the kept ones are joined with line feeds again, so a
  // block text that ended in a line feed has lost it, also when no line was
  // dropped.
  std::string kept;
  kept.reserve(blockText.size());
  bool first = true;
  const char* text = blockText.data();
  const std::size_t size = blockText.size();
  for (std::size_t start = 0; start < size;) {
    const void* found = std::memchr(text + start, '\n', size - start);
    const std::size_t end = found ? static_cast<const char*>(found) - text : size;
    bool listed = false;
    for (const std::string& option : options) {
      if (beginsWithOption(text + start, end - start, option)) {
        listed = true;
        break;
      }
    }
    if (!listed) {
      if (!first) kept += '\n';
      kept.append(text + start, end - start);
      first = false;
    }
    start = end + 1;
  }
  blockText.swap(kept);
}
