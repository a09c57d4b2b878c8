// Placeholder classification against a template read once. Generator's
// classifyPlaceholder searches the template text for each form, which costs
// the template's length per name; a TemplateIndex cuts the template at every
// "$" once, and then tells a name's kind with a few lookups.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "config/tables.h"

class TemplateIndex {
 public:
  // Indexes `templateText`, which must outlive the index.
  explicit TemplateIndex(const std::string& templateText);

  // Generator::classifyPlaceholder(templateText, name), by lookups.
  PlaceholderKind kindOf(const std::string& name) const;

  // Generator::collectDollarNames(templateText, names): adds every name after
  // a "$" (with "_begin" and "_end" removed) that classifies as more than
  // KindAbsent.
  void collectNames(NameSet& names) const;

 private:
  const std::string& text_;
  // Every "$" of the template is followed by a maximal run of name
  // characters: the distinct runs, sorted, and those that stand in marker
  // context ("<!-- $" + run + " -->").
  std::vector<std::string_view> runs_;
  std::unordered_set<std::string_view> markerRuns_;
};

// The kind of `name` by plain search for each of its forms in `templateText`.
PlaceholderKind classifyByPlainSearch(const std::string& templateText, const std::string& name);
