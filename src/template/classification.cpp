#include "template/classification.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "generator.h"
#include "text/string_utils.h"

namespace {

const char kNameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
const char kMarkerOpen[] = "<!-- ";
const char kMarkerClose[] = " -->";

bool occurs(const std::string& text, const std::string& form) {
  return text.find(form) != std::string::npos;
}

bool isNameCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

bool madeOfNameCharacters(const std::string& text) {
  return text.find_first_not_of(kNameCharacters) == std::string::npos;
}

}  // namespace

PlaceholderKind classifyByPlainSearch(const std::string& templateText, const std::string& name) {
  const std::string marker = "<!-- $" + name;
  // The block markers are looked for independently: their order, count and
  // pairing are expansion's concern, not classification's.
  if (occurs(templateText, marker + "_begin -->") && occurs(templateText, marker + "_end -->")) {
    return occurs(templateText, marker + " -->") ? KindBlockWithMarker : KindBlock;
  }
  if (occurs(templateText, marker + " -->")) return KindMarker;
  if (occurs(templateText, "$" + name)) return KindDollar;
  return KindAbsent;
}

TemplateIndex::TemplateIndex(const std::string& templateText) : text_(templateText) {
  const std::size_t size = templateText.size();
  const char* text = templateText.data();
  std::unordered_set<std::string_view> distinct;
  for (std::size_t dollar = templateText.find('$'); dollar != std::string::npos;) {
    std::size_t stop = dollar + 1;
    while (stop < size && isNameCharacter(text[stop])) ++stop;
    const std::string_view run(text + dollar + 1, stop - dollar - 1);
    if (dollar >= 5 && templateText.compare(dollar - 5, 5, kMarkerOpen) == 0 &&
        templateText.compare(stop, 4, kMarkerClose) == 0) {
      markerRuns_.insert(run);
    }
    if (distinct.insert(run).second) runs_.push_back(run);
    dollar = stop < size ? templateText.find('$', stop) : std::string::npos;
  }
  std::sort(runs_.begin(), runs_.end());
}

PlaceholderKind TemplateIndex::kindOf(const std::string& name) const {
  // A form of a name with other bytes would not end at a run's end.
  if (!madeOfNameCharacters(name)) return classifyByPlainSearch(text_, name);
  const bool marker = markerRuns_.count(name) != 0;
  const std::string begin = name + "_begin", end = name + "_end";
  if (markerRuns_.count(begin) != 0 && markerRuns_.count(end) != 0) {
    return marker ? KindBlockWithMarker : KindBlock;
  }
  if (marker) return KindMarker;
  // The dollar form occurs where some run starts with the name: the first run
  // not below the name in sorted order does, when any does.
  auto first = std::lower_bound(runs_.begin(), runs_.end(), std::string_view(name));
  if (first != runs_.end() && first->substr(0, name.size()) == name) return KindDollar;
  return KindAbsent;
}

void TemplateIndex::collectNames(NameSet& names) const {
  for (const std::string_view run : runs_) {
    if (run.empty()) continue;
    // A block's markers name the block, so $menu_begin stands for menu. A run
    // of only "_begin" becomes the empty name, which always finds the
    // file-name entry and so adds nothing later.
    std::string candidate(run);
    bool shortened = replaceAll(candidate, "_begin", "");
    shortened = replaceAll(candidate, "_end", "") || shortened;
    // A run taken as it stands has its own dollar form in the template.
    if (!shortened || kindOf(candidate) != KindAbsent) names.insert(candidate);
  }
}

PlaceholderKind Generator::classifyPlaceholder(const std::string& templateText,
                                               const std::string& name) {
  return classifyByPlainSearch(templateText, name);
}

void Generator::collectDollarNames(const std::string& templateText, NameSet& names) {
  TemplateIndex(templateText).collectNames(names);
}

void Generator::addDiscoveredPlaceholders(LanguageTables& tables, const TemplateTexts& templates) {
  for (auto& [code, table] : tables) {
    // The reader stores a template for every language it makes a table for;
    // a table without one has nothing to discover.
    auto found = templates.find(code);
    if (found == templates.end()) continue;
    const TemplateIndex index(found->second);
    NameSet names;
    index.collectNames(names);
    for (const std::string& name : names) {
      if (table.count(name) != 0) continue;
      insertIfAbsent(table, name,
                     PlaceholderValue(std::string(), index.kindOf(name), OriginDiscovered));
    }
  }
}
