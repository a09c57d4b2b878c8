#include "template/option_filter.h"

#include <cstring>

#include "page_syntax.h"
#include "text/string_utils.h"

OptionValues::OptionValues(const std::vector<std::string>& values) : count_(values.size()) {
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::string element = syntax::optionText(values[i]);
    if (element.size() > longest_) longest_ = element.size();
    if (values[i].find('"') != std::string::npos) {
      quoted_.emplace_back(i, std::move(element));
    } else {
      byValue_.emplace(folded(values[i]), i);
    }
  }
}

std::vector<std::string> OptionValues::listed(const std::string& optionList) {
  TextList values;
  splitString(values, optionList, " ", true);
  return values;
}

bool OptionValues::matchesAny(std::string_view text) const {
  bool any = false;
  forEachMatch(text, [&](std::size_t) { any = true; });
  return any;
}

std::string OptionValues::folded(std::string_view text) {
  std::string result(text);
  for (char& c : result) c = syntax::foldedOptionByte(c);
  return result;
}

bool OptionValues::namedValue(std::string_view text, std::string_view& value) {
  if (!syntax::beginsFolded(text, syntax::kOptionStart)) return false;
  const std::size_t start = syntax::kOptionStart.size();
  const std::size_t quote = text.find('"', start);
  if (quote == std::string_view::npos ||
      !syntax::beginsFolded(text.substr(quote), syntax::kOptionEnd)) {
    return false;
  }
  value = text.substr(start, quote - start);
  return true;
}

void dropListedOptions(std::string& blockText, const std::string& optionList) {
  const OptionValues values(OptionValues::listed(optionList));

  // The lines are the text split at line feeds, a final line feed starting no
  // line of its own; the kept ones are joined with line feeds again, so a
  // block text that ended in a line feed has lost it, also when no line was
  // dropped. A line is tested as trimmed at both ends: an option element
  // ends in ">", which trimming at the end never reaches.
  std::string kept;
  kept.reserve(blockText.size());
  bool first = true;
  const char* text = blockText.data();
  const std::size_t size = blockText.size();
  for (std::size_t start = 0; start < size;) {
    const void* found = std::memchr(text + start, '\n', size - start);
    const std::size_t end = found ? static_cast<const char*>(found) - text : size;
    std::size_t content = start;
    while (content < end && (text[content] == ' ' || text[content] == '\t')) ++content;
    if (!values.matchesAny(std::string_view(text + content, end - content))) {
      if (!first) kept += '\n';
      kept.append(text + start, end - start);
      first = false;
    }
    start = end + 1;
  }
  blockText.swap(kept);
}
