#include "template/block_findings.h"

#include <algorithm>
#include <set>
#include <string_view>

#include "page_syntax.h"

namespace {

// Every block marker of `templateText` with the given `suffix` (the close of
// a begin or an end marker): name -> positions in text order.
std::map<std::string, std::vector<std::size_t>> blockMarkers(const std::string& templateText,
                                                             std::string_view suffix) {
  static const std::string opening = std::string(syntax::kMarkerOpen) + syntax::kDollar;
  std::map<std::string, std::vector<std::size_t>> markers;
  for (std::size_t at = templateText.find(suffix); at != std::string::npos;
       at = templateText.find(suffix, at + 1)) {
    // The name runs back from the suffix over name characters to the "$".
    std::size_t nameStart = at;
    while (nameStart > 0 && syntax::isNameCharacter(templateText[nameStart - 1])) {
      --nameStart;
    }
    if (nameStart == at || nameStart < opening.size() ||
        templateText.compare(nameStart - opening.size(), opening.size(), opening) != 0) {
      continue;
    }
    markers[templateText.substr(nameStart, at - nameStart)].push_back(nameStart - opening.size());
  }
  return markers;
}

}  // namespace

BlockMarkers findBlockMarkers(const std::string& templateText) {
  return {blockMarkers(templateText, syntax::kBeginClose),
          blockMarkers(templateText, syntax::kEndClose)};
}

std::vector<UnpairedMarker> unpairedBlockMarkers(const std::string& templateText) {
  const BlockMarkers markers = findBlockMarkers(templateText);
  const auto& begins = markers.begins;
  const auto& ends = markers.ends;
  std::set<std::string> names;
  for (const auto& entry : begins) names.insert(entry.first);
  for (const auto& entry : ends) names.insert(entry.first);

  std::vector<UnpairedMarker> unpaired;
  static const std::vector<std::size_t> none;
  for (const std::string& name : names) {
    const auto foundBegins = begins.find(name);
    const auto foundEnds = ends.find(name);
    const auto& b = foundBegins == begins.end() ? none : foundBegins->second;
    const auto& e = foundEnds == ends.end() ? none : foundEnds->second;
    std::size_t i = 0, k = 0;
    while (i < b.size() && k < e.size()) {
      if (e[k] < b[i]) {
        unpaired.push_back({name, e[k++], false});
      } else {
        ++i;
        ++k;
      }
    }
    for (; i < b.size(); ++i) unpaired.push_back({name, b[i], true});
    for (; k < e.size(); ++k) unpaired.push_back({name, e[k], false});
  }
  std::sort(unpaired.begin(), unpaired.end(), [](const UnpairedMarker& x, const UnpairedMarker& y) {
    return x.position < y.position;
  });
  return unpaired;
}
