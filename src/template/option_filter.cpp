#include "template/option_filter.h"

#include <cstddef>

#include "text/string_utils.h"

namespace {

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

}  // namespace

void dropListedOptions(std::string& blockText, const std::string& optionList) {
  TextList values;
  splitString(values, optionList, " ", true);
  TextList options;
  for (const std::string& value : values) options.push_back("<option value=\"" + value + "\">");
  TextList lines;
  splitString(lines, blockText, "\n", true);
  TextList kept;
  kept.reserve(lines.size());
  for (std::string& line : lines) {
    std::string trimmed = line;
    trim(trimmed, " \t");
    bool listed = false;
    for (const std::string& option : options) {
      if (equalIgnoringAsciiCase(trimmed.substr(0, option.size()), option)) {
        listed = true;
        break;
      }
    }
    if (!listed) kept.push_back(std::move(line));
  }
  // The split yields no empty last field, so a block text that ended in a line
  // feed has lost it here, also when no line was dropped.
  blockText = joinStrings(kept, "\n");
}
