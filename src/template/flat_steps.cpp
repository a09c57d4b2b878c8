#include "template/flat_steps.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "page_syntax.h"
#include "template/expansion_errors.h"
#include "template/option_filter.h"

int64_t replaceFormsInFlatPage(std::string& page, const std::string& form,
                               std::string_view replacement, int64_t pageBytes,
                               const char* pagePath) {
  // One search over the page: where the occurrences are is kept for the copy.
  // A page that went on as one string is full of "$", where a search that
  // stops at each one is slow: this one looks at the form's last byte first.
  std::vector<std::size_t> found;
  const std::boyer_moore_horspool_searcher<std::string::const_iterator> search(form.begin(),
                                                                               form.end());
  for (auto at = page.cbegin();;) {
    at = std::search(at, page.cend(), search);
    if (at == page.cend()) break;
    found.push_back(static_cast<std::size_t>(at - page.cbegin()));
    at += static_cast<std::ptrdiff_t>(form.size());
  }
  const int64_t count = static_cast<int64_t>(found.size());
  if (count == 0) return 0;
  const int64_t growth =
      static_cast<int64_t>(replacement.size()) - static_cast<int64_t>(form.size());
  if (static_cast<int64_t>(page.size()) + count * growth > pageBytes) raisePageTooLarge(pagePath);
  // One copy: the text before each occurrence, then its replacement. The
  // replacement is not scanned again.
  std::string result;
  result.reserve(static_cast<std::size_t>(static_cast<int64_t>(page.size()) + count * growth));
  std::size_t from = 0;
  for (std::size_t at : found) {
    result.append(page, from, at - from);
    result.append(replacement);
    from = at + form.size();
  }
  result.append(page, from, std::string::npos);
  page.swap(result);
  return count;
}

bool fillKeptBlock(std::string& blockText, const std::string& name, const PlaceholderValue& value,
                   const PlaceholderValue* optionList) {
  const std::string marker = syntax::marker(name);
  const std::size_t at = blockText.find(marker);
  if (at != std::string::npos) blockText.replace(at, marker.size(), value.text);
  // Filtering comes after filling, so option lines brought in by the value are dropped as well.
  if (optionList != nullptr) dropListedOptions(blockText, optionList->text);
  return at != std::string::npos;
}

bool replaceBlockInFlatPage(std::string& page, const std::string& name,
                            const PlaceholderValue& value, const PlaceholderValue* optionList,
                            int64_t pageBytes, const char* pagePath, bool& filledMarker) {
  const std::string beginMarker = syntax::beginMarker(name);
  const std::string endMarker = syntax::endMarker(name);
  // Set before the early returns, so the caller never reads an old value.
  filledMarker = false;
  const std::size_t begin = page.find(beginMarker);
  const std::size_t end = page.find(endMarker);
  if (begin == std::string::npos || end == std::string::npos) return false;
  const std::size_t innerStart = begin + beginMarker.size();
  if (end < innerStart) return false;

  std::string blockText;
  if (value.origin != OriginDiscovered) blockText = page.substr(innerStart, end - innerStart);
  if (!blockText.empty()) filledMarker = fillKeptBlock(blockText, name, value, optionList);
  const std::size_t stretch = end + endMarker.size() - begin;
  if (static_cast<int64_t>(page.size() - stretch + blockText.size()) > pageBytes) {
    raisePageTooLarge(pagePath);
  }
  page.replace(begin, stretch, blockText);
  return true;
}

void shortenLineFeedRunsInFlatPage(std::string& page) {
  // One sweep: every run of line feeds keeps at most its first two.
  std::size_t kept = 0;
  std::size_t run = 0;
  for (std::size_t at = 0; at < page.size(); ++at) {
    const char c = page[at];
    run = c == '\n' ? run + 1 : 0;
    // `kept` never passes `at`, so no unread byte is overwritten: "a\n\n\nb" becomes "a\n\nb",
    // with the b moved one place forward.
    if (run <= 2) page[kept++] = c;
  }
  page.resize(kept);
}
