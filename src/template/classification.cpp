#include <string>

#include "generator.h"
#include "text/string_utils.h"

namespace {

const char kNameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";

bool occurs(const std::string& text, const std::string& form) {
  return text.find(form) != std::string::npos;
}

}  // namespace

PlaceholderKind Generator::classifyPlaceholder(const std::string& templateText,
                                               const std::string& name) {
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

void Generator::collectDollarNames(const std::string& templateText, NameSet& names) {
  std::size_t scan = 0;
  for (;;) {
    std::size_t dollar = templateText.find('$', scan);
    if (dollar == std::string::npos) return;
    std::size_t stop = templateText.find_first_not_of(kNameCharacters, dollar + 1);
    std::string candidate = templateText.substr(dollar + 1, stop - (dollar + 1));
    if (!candidate.empty()) {
      // A block's markers name the block, so $menu_begin stands for menu. A
      // candidate of only "_begin" becomes the empty name, which always finds
      // the file-name entry and so adds nothing later.
      bool shortened = replaceAll(candidate, "_begin", "");
      shortened = replaceAll(candidate, "_end", "") || shortened;
      // A candidate taken as it stands has its dollar form right here, so
      // only a shortened one needs the search through the template.
      if (!shortened || (names.count(candidate) == 0 &&
                         classifyPlaceholder(templateText, candidate) != KindAbsent)) {
        names.insert(candidate);
      }
    }
    if (stop == std::string::npos) return;
    // Going on at the byte that ended the name lets $a$b yield both names.
    scan = stop;
  }
}

void Generator::addDiscoveredPlaceholders(LanguageTables& tables, const TemplateTexts& templates) {
  for (auto& [code, table] : tables) {
    // The reader stores a template for every language it makes a table for;
    // a table without one has nothing to discover.
    auto found = templates.find(code);
    if (found == templates.end()) continue;
    const std::string& templateText = found->second;
    NameSet names;
    collectDollarNames(templateText, names);
    for (const std::string& name : names) {
      insertIfAbsent(table, name,
                     PlaceholderValue(std::string(), classifyPlaceholder(templateText, name),
                                      OriginDiscovered));
    }
  }
}
