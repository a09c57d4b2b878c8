#include "template/option_filter.h"

#include <algorithm>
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
      std::string value = folded(values[i]);
      if (byLength_.size() <= value.size()) byLength_.resize(value.size() + 1);
      byLength_[value.size()].push_back(value);
      byValue_.emplace(std::move(value), i);
    }
  }
  for (std::vector<std::string>& same : byLength_) std::sort(same.begin(), same.end());
}

std::vector<std::string> OptionValues::listed(const std::string& optionList) {
  TextList values;
  splitString(values, optionList, " ", true);
  return values;
}

bool OptionValues::matchesAny(std::string_view text) const {
  // As forEachMatch finds them, without folding a copy of the value: it is
  // sought among the listed values of its length.
  text = text.substr(0, longest_);
  for (const auto& entry : quoted_) {
    if (syntax::beginsFolded(text, entry.second)) return true;
  }
  std::string_view value;
  if (byValue_.empty() || !namedValue(text, value)) return false;
  return value.size() < byLength_.size() && listedFolded(byLength_[value.size()], value);
}

bool OptionValues::listedFolded(const std::vector<std::string>& same, std::string_view value) {
  auto before = [](const std::string& listed, std::string_view value) {
    for (std::size_t i = 0; i < value.size(); ++i) {
      const char c = syntax::foldedOptionByte(value[i]);
      if (listed[i] != c) {
        return static_cast<unsigned char>(listed[i]) < static_cast<unsigned char>(c);
      }
    }
    return false;
  };
  auto found = std::lower_bound(same.begin(), same.end(), value, before);
  return found != same.end() &&
         std::equal(value.begin(), value.end(), found->begin(),
                    [](char a, char b) { return syntax::foldedOptionByte(a) == b; });
}

bool OptionValues::decide(std::string_view text, bool& matches) const {
  matches = false;
  // An element of a value with a double quote is compared as it is: it is
  // told apart at its first differing byte, or found whole.
  for (const auto& entry : quoted_) {
    const std::string& element = entry.second;
    std::size_t at = 0;
    while (at < element.size() && at < text.size() &&
           syntax::foldedOptionByte(text[at]) == syntax::foldedOptionByte(element[at])) {
      ++at;
    }
    if (at == element.size()) {
      matches = true;
    } else if (at == text.size()) {
      return false;
    }
  }
  if (byValue_.empty()) return true;
  // The other elements are named by the bytes up to the first double quote
  // after the option start, which kOptionEnd closes: a value of a length
  // that none has is told apart at the quote; else its kOptionEnd and the
  // value decide. With no quote as far as the longest element reaches, none
  // is found.
  constexpr std::size_t kStart = syntax::kOptionStart.size();
  const std::size_t reach = std::min(text.size(), longest_);
  std::size_t quote = kStart;
  while (quote < reach && text[quote] != '"') ++quote;
  if (quote == reach) return reach == longest_;
  const std::size_t length = quote - kStart;
  if (length >= byLength_.size() || byLength_[length].empty()) return true;
  if (quote + syntax::kOptionEnd.size() > text.size()) return false;
  if (syntax::beginsFolded(text.substr(quote), syntax::kOptionEnd)) {
    // The values of that length, compared folded as they stand.
    matches = listedFolded(byLength_[length], text.substr(kStart, length));
  }
  return true;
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
