// The findings of a template's names and their forms: names it uses that
// nothing sets, names set that it never uses, set names whose dollar form
// expansion also replaces at the start of a longer one, the language entries
// that their own template leaves unfilled everywhere, and the text files whose
// loss takes text off a page. They ask the index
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
struct BlockMarkers;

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

// The same, where the template's block markers are `markers`
// (template/block_findings.h), as findBlockMarkers finds them.
std::vector<PrefixShadow> findPrefixShadows(const TemplateIndex& index,
                                            const PlaceholderTable& table,
                                            const BlockMarkers& markers);

// A language entry that its own language's template holds no form of, while
// the template of another language with a page does: the entry takes its kind
// from its own template, KindAbsent, and so is expanded in no page, where its
// block stays with its markers, and its text is looked for in files.
struct UnfilledLanguageEntry {
  std::string code;  // its language, folded to lower case as the tables' keys are
  std::string name;
};

// The unfilled language entries of the tables of a variant, by the index of
// the template of each language in `indexes`: each once, by code, then name.
// (An entry of a "+" line takes its kind from its table's own template, so
// it is never one.)
std::vector<UnfilledLanguageEntry> unfilledLanguageEntries(const LanguageTables& tables,
                                                           const TemplateIndexes& indexes);

// Whether the text of the entry `name` of `kind` fills a marker that stands in
// the page of the template of `index`: the entry is a marker, with or without
// a block, and that template classifies the name as the same kind. (A
// language entry's kind comes from its own language's template.) Where the
// text file of such an entry is missing or empty, the page loses its text.
bool fillsMarkerOfPage(const TemplateIndex& index, const std::string& name, PlaceholderKind kind);
