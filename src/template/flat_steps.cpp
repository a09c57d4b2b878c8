#include "template/flat_steps.h"

#include "template/expansion.h"
#include "template/option_filter.h"
#include "text/string_utils.h"

void replaceFormsInFlatPage(std::string& page, const std::string& form,
                            const std::string& replacement, int64_t pageBytes,
                            const char* pagePath) {
  int64_t count = 0;
  for (std::size_t at = page.find(form); at != std::string::npos;
       at = page.find(form, at + form.size())) {
    ++count;
  }
  if (count == 0) return;
  const int64_t growth =
      static_cast<int64_t>(replacement.size()) - static_cast<int64_t>(form.size());
  if (static_cast<int64_t>(page.size()) + count * growth > pageBytes) raisePageTooLarge(pagePath);
  replaceAll(page, form.c_str(), replacement.c_str());
}

void fillKeptBlock(std::string& blockText, const std::string& name, const PlaceholderValue& value,
                   const PlaceholderValue* optionList) {
  const std::string marker = "<!-- $" + name + " -->";
  const std::size_t at = blockText.find(marker);
  if (at != std::string::npos) blockText.replace(at, marker.size(), value.text);
  if (optionList != nullptr) dropListedOptions(blockText, optionList->text);
}

bool replaceBlockInFlatPage(std::string& page, const std::string& name,
                            const PlaceholderValue& value, const PlaceholderValue* optionList,
                            int64_t pageBytes, const char* pagePath) {
  const std::string beginMarker = "<!-- $" + name + "_begin -->";
  const std::string endMarker = "<!-- $" + name + "_end -->";
  const std::size_t begin = page.find(beginMarker);
  const std::size_t end = page.find(endMarker);
  if (begin == std::string::npos || end == std::string::npos) return false;
  const std::size_t innerStart = begin + beginMarker.size();
  if (end < innerStart) return false;

  std::string blockText;
  if (value.origin != OriginDiscovered) blockText = page.substr(innerStart, end - innerStart);
  if (!blockText.empty()) fillKeptBlock(blockText, name, value, optionList);
  const std::size_t stretch = end + endMarker.size() - begin;
  if (static_cast<int64_t>(page.size() - stretch + blockText.size()) > pageBytes) {
    raisePageTooLarge(pagePath);
  }
  page.replace(begin, stretch, blockText);
  return true;
}
