// The option filter of kept blocks: the entry syntax::kOptionListName lists the
// option values that a variant and language leave out of the page's selection
// lists. A line is left out when, after its leading spaces and tabs, it begins
// with the option element of a listed value (syntax::optionText), the letters
// A to Z in any case.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "page_syntax.h"

// The listed values of an option list, matched where an option element
// begins: by the value the element names, looked up folded, so that a long
// list costs no comparison per value at each element. A value that holds a
// double quote would end the looked-up value early; its element is compared
// as it is.
class OptionValues {
 public:
  explicit OptionValues(const std::vector<std::string>& values);
  // The values of `optionList`, split at blanks as the filter splits them.
  static std::vector<std::string> listed(const std::string& optionList);

  std::size_t size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // The length of the longest option element: how many bytes from an
  // element's start a match may look at.
  std::size_t longestElement() const { return longest_; }

  // Calls `found` with the index of each value whose option element `text`
  // begins with.
  template <class Found>
  void forEachMatch(std::string_view text, Found found) const {
    // No element reaches further than the longest.
    text = text.substr(0, longest_);
    for (const auto& [index, element] : quoted_) {
      if (syntax::beginsFolded(text, element)) found(index);
    }
    std::string_view value;
    if (byValue_.empty() || !namedValue(text, value)) return;
    const auto range = byValue_.equal_range(folded(value));
    for (auto match = range.first; match != range.second; ++match) found(match->second);
  }

  // True when `text` begins with the option element of some value.
  bool matchesAny(std::string_view text) const;
  // Whether the bytes of `text`, which begins with an option start
  // (syntax::kOptionStart), tell if it begins with the option element of a
  // value, whatever follows them; when they do, `matches` is what matchesAny
  // gives for every text that begins with them.
  bool decide(std::string_view text, bool& matches) const;

 private:
  static std::string folded(std::string_view text);
  // Whether `value`, folded, is one of `same`, folded values of its length
  // in byte order.
  static bool listedFolded(const std::vector<std::string>& same, std::string_view value);
  // The value an element at the start of `text` names, when the element is
  // closed right after it as an option element of the list must be.
  static bool namedValue(std::string_view text, std::string_view& value);

  std::size_t count_ = 0;
  std::size_t longest_ = 0;
  std::unordered_multimap<std::string, std::size_t> byValue_;  // folded value -> index
  std::vector<std::pair<std::size_t, std::string>> quoted_;    // index, element
  // The folded values of byValue_ by their length, each length's sorted.
  std::vector<std::vector<std::string>> byLength_;
};

// Drops from `blockText` every line of a listed value of `optionList`. The
// lines are split at line feeds and joined again, so a block text that ends
// in a line feed loses it, also when no line is dropped.
void dropListedOptions(std::string& blockText, const std::string& optionList);
