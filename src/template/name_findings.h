// The findings of a template's names and their forms: names it uses that
// nothing sets, names set that it never uses, and set names whose dollar form
// expansion also replaces at the start of a longer one. They ask the index
// of the template (template/classification.h) that the reader made, rather
// than read the template again.
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "tables.h"

class TemplateIndex;

// A name that a template uses but nothing sets, and where its first dollar
// form stands (npos where it has none).
struct UnsetName {
  std::size_t position;
  std::string name;
};

// The names that the template of `index` uses and nothing sets, so that expansion
// removes them: the discovered names of `table`, but the option list, the
// names that a "-" line switched off (`switchedOff`) and the language entries
// of the languages `staleCodes` (codes folded to lower case), whose pages are
// a finding of their own. In text order, names at one place in key order.
std::vector<UnsetName> unsetNames(const TemplateIndex& index, const PlaceholderTable& table,
                                  const NameSet& switchedOff,
                                  const std::set<std::string>& staleCodes);

// A "+" line whose name its language's template never uses.
struct UnusedName {
  std::string code;
  std::string name;
  int32_t line;
};

// The "+" lines of `sources` whose names the template of their language does
// not use, by the index of that template in `indexes`; in file order. The
// option list is read by expansion, never expanded, and so never unused.
std::vector<UnusedName> unusedSetNames(const EntrySources& sources, const TemplateIndexes& indexes);

// A configured name whose dollar form stands directly before a further name
// character, so that expansion replaces the start of a longer dollar form.
struct PrefixShadow {
  std::string name;
  std::size_t position;  // of the "$", the first such occurrence
  std::string run;       // all the name characters after that "$"
};

// The prefix shadows of the configured names of kind KindDollar of `table` in
// the template of `index`, in text order. Where several names start a longer dollar
// form, only the one that expansion takes there, the shortest, shadows it. A
// name's own begin or end marker is left out where the template lacks the
// other one: it stands unpaired; and so is what a discovered block covers,
// which leaves the page.
std::vector<PrefixShadow> findPrefixShadows(const TemplateIndex& index,
                                            const PlaceholderTable& table);
