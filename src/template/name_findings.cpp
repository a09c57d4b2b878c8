#include "template/name_findings.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "page_syntax.h"
#include "template/block_findings.h"
#include "template/classification.h"
#include "text/string_utils.h"

namespace {

// The entry of the option list, compared without measuring it each time.
constexpr std::string_view kOptionList = syntax::kOptionListName;

// The end of the run of name characters that follows the "$" at `dollar`.
std::size_t runEnd(std::string_view text, std::size_t dollar) {
  std::size_t stop = dollar + 1;
  while (stop < text.size() && syntax::isNameCharacter(text[stop])) ++stop;
  return stop;
}

bool madeOfNameCharacters(const std::string& name) {
  return std::all_of(name.begin(), name.end(), syntax::isNameCharacter);
}

// The sorted runs of a template's index, read for names asked in byte
// order: each answer is found forward from the last, in steps that double,
// so that names asked together cost no more than a walk over the runs, and a
// few names among many runs a few steps each.
class RunWalk {
 public:
  using Runs = std::vector<std::string_view>;

  explicit RunWalk(const TemplateIndex& index)
      : index_(index), runs_(index.runs()), next_(runs_.begin()) {}

  // The first run not below `name`, which is not below any name asked before.
  Runs::const_iterator lowerBound(std::string_view name) {
    std::size_t step = 1;
    auto from = next_;
    while (static_cast<std::size_t>(runs_.end() - from) > step && from[step] < name) {
      from += step;
      step *= 2;
    }
    const auto to =
        static_cast<std::size_t>(runs_.end() - from) > step ? from + step + 1 : runs_.end();
    next_ = std::lower_bound(from, to, name);
    return next_;
  }

  // Where the first dollar form of `name` stands, or npos: the dollar form of
  // a name of name characters stands where a "$" is followed by a run of name
  // characters that begins with the name, and the runs that do lie together
  // in sorted order. (Each run so visited begins with a name asked: all the
  // names together visit no more runs than the runs have bytes.)
  std::size_t firstDollarForm(const std::string& name) {
    if (!madeOfNameCharacters(name)) return index_.text().find(syntax::dollarForm(name));
    std::size_t first = std::string::npos;
    for (auto run = lowerBound(name); run != runs_.end() && run->substr(0, name.size()) == name;
         ++run) {
      first = std::min(first, index_.firstDollarOf(*run));
    }
    return first;
  }

  // Whether the template holds a form of `name`: for a name of name
  // characters, one of the dollar form, the marker and the block markers,
  // all of which stand where a run of name characters begins with the name,
  // so that the first run not below it tells; for any other, what its
  // classification says.
  bool holdsFormOf(const std::string& name) {
    if (name.empty() || !madeOfNameCharacters(name)) return index_.kindOf(name) != KindAbsent;
    const auto run = lowerBound(name);
    return run != runs_.end() && run->substr(0, name.size()) == name;
  }

 private:
  const TemplateIndex& index_;
  const Runs& runs_;
  Runs::const_iterator next_;
};

// The language whose entry `name` is named like, its code folded to lower
// case, or the empty text: the reader names a language's entry by its code
// as written and kLanguageEntrySuffix.
std::string foldedLanguageOf(const std::string& name) {
  static const std::string suffix = kLanguageEntrySuffix;
  if (name.size() != 3 + suffix.size() || name.compare(3, suffix.size(), suffix) != 0) return {};
  std::string code = name.substr(0, 3);
  toLowerCase(code);
  return code;
}

// The language entry of one of `foldedCodes`.
bool isLanguageEntryOf(const std::string& name, const std::set<std::string>& foldedCodes) {
  const std::string code = foldedLanguageOf(name);
  return !code.empty() && foldedCodes.count(code) != 0;
}

}  // namespace

std::vector<UnsetName> unsetNames(const TemplateIndex& index, const PlaceholderTable& table,
                                  const NameSet& switchedOff,
                                  const std::set<std::string>& staleCodes) {
  // Sorted as positions and views of the table's names, which a site may
  // have a hundred thousand of; made into findings once in order.
  std::vector<std::pair<std::size_t, std::string_view>> found;
  RunWalk runs(index);
  for (const auto& [name, value] : table) {
    if (value.origin != OriginDiscovered || name == kOptionList) continue;
    if (switchedOff.count(name) != 0 || isLanguageEntryOf(name, staleCodes)) continue;
    found.emplace_back(runs.firstDollarForm(name), name);
  }
  std::sort(found.begin(), found.end());
  std::vector<UnsetName> unset;
  unset.reserve(found.size());
  for (const auto& [position, name] : found) unset.push_back({position, std::string(name)});
  return unset;
}

std::vector<UnusedName> unusedSetNames(const EntrySources& sources,
                                       const TemplateIndexes& indexes) {
  std::vector<UnusedName> unused;
  for (const auto& [code, lines] : sources.lines) {
    // The reader indexes the template of every language it reads lines of.
    const auto index = indexes.find(code);
    if (index == indexes.end() || !index->second) continue;
    RunWalk runs(*index->second);
    for (const auto& [name, line] : lines) {
      if (name == kOptionList) continue;
      if (!runs.holdsFormOf(name)) unused.push_back({code, name, line.number});
    }
  }
  // A line sets one name: its number orders them as the file does.
  std::sort(unused.begin(), unused.end(),
            [](const UnusedName& a, const UnusedName& b) { return a.line < b.line; });
  return unused;
}

std::vector<UnfilledLanguageEntry> unfilledLanguageEntries(const LanguageTables& tables,
                                                           const TemplateIndexes& indexes) {
  std::set<std::pair<std::string, std::string>> unfilled;  // code, name
  for (const auto& [code, table] : tables) {
    const auto index = indexes.find(code);
    if (index == indexes.end() || !index->second) continue;
    for (const auto& [name, value] : table) {
      // Every table holds every language entry, with the kind of its own
      // template: kind KindAbsent where this template holds a form of it
      // tells that its own template holds none.
      if (value.origin != OriginConfigured || value.kind != KindAbsent) continue;
      std::string own = foldedLanguageOf(name);
      if (own.empty() || !RunWalk(*index->second).holdsFormOf(name)) continue;
      unfilled.emplace(std::move(own), name);
    }
  }
  std::vector<UnfilledLanguageEntry> entries;
  for (const auto& [code, name] : unfilled) entries.push_back({code, name});
  return entries;
}

bool fillsMarkerOfPage(const TemplateIndex& index, const std::string& name, PlaceholderKind kind) {
  return (kind == KindMarker || kind == KindBlockWithMarker) && index.kindOf(name) == kind;
}

namespace {

// The shortest name that expansion takes at the start of each dollar form:
// of the replaced names of `table` (of kind KindDollar, but the option list
// and the file-name entry) that are a proper start of a run of `runs`, the
// shortest, where the configuration sets it; runs without such a name are
// left out. Both lists are in byte order, so they are read side by side
// once: the names that start the run at hand are a chain, each a start of
// the next, and the shortest is at its foot.
std::vector<std::pair<std::string_view, std::string_view>> shadowingNames(
    const std::vector<std::string_view>& runs, const PlaceholderTable& table) {
  struct Started {
    std::string_view name;
    bool wanted;
  };
  std::vector<Started> chain;
  std::vector<std::pair<std::string_view, std::string_view>> found;  // run, name
  auto name = table.begin();
  auto startsWith = [](std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
  };
  for (const std::string_view run : runs) {
    for (; name != table.end() && std::string_view(name->first) <= run; ++name) {
      const PlaceholderValue& value = name->second;
      if (name->first.empty() || value.kind != KindDollar || name->first == kOptionList) {
        continue;
      }
      while (!chain.empty() && !startsWith(name->first, chain.back().name)) chain.pop_back();
      chain.push_back({name->first, value.origin == OriginConfigured});
    }
    while (!chain.empty() && !startsWith(run, chain.back().name)) chain.pop_back();
    if (!chain.empty() && chain.front().name.size() < run.size() && chain.front().wanted) {
      found.emplace_back(run, chain.front().name);
    }
  }
  return found;
}

using Stretches = std::vector<std::pair<std::size_t, std::size_t>>;  // [first, second)

// What the discovered blocks of `table` cover, which leaves the page garbled
// or not, as disjoint stretches in text order. Expansion pairs a name's
// markers as unpairedBlockMarkers does: the first begin marker with the first
// end marker, until an end marker comes first; what a removal covers goes.
Stretches removedStretches(const BlockMarkers& markers, const PlaceholderTable& table) {
  Stretches removed;
  for (const auto& [name, value] : table) {
    if (value.origin != OriginDiscovered ||
        (value.kind != KindBlockWithMarker && value.kind != KindBlock)) {
      continue;
    }
    const MarkerPositions::Range bs = markers.begins.of(name);
    const MarkerPositions::Range es = markers.ends.of(name);
    if (bs.empty() || es.empty()) continue;
    std::size_t b = 0, e = 0;
    while (b < bs.size() && e < es.size() && bs[b] <= es[e]) {
      const std::size_t stop = es[e] + name.size() + syntax::kEndMarkerExtra;
      removed.emplace_back(bs[b], stop);
      while (b < bs.size() && bs[b] < stop) ++b;
      while (e < es.size() && es[e] < stop) ++e;
    }
  }
  std::sort(removed.begin(), removed.end());
  // Blocks of other names may overlap or nest: their union is what goes.
  Stretches merged;
  for (const auto& stretch : removed) {
    if (!merged.empty() && stretch.first < merged.back().second) {
      merged.back().second = std::max(merged.back().second, stretch.second);
    } else {
      merged.push_back(stretch);
    }
  }
  return merged;
}

// True when one of `stretches` (disjoint, in text order) holds `at`.
bool holds(const Stretches& stretches, std::size_t at) {
  const auto after =
      std::upper_bound(stretches.begin(), stretches.end(), at,
                       [](std::size_t position, const std::pair<std::size_t, std::size_t>& s) {
                         return position < s.first;
                       });
  return after != stretches.begin() && at < std::prev(after)->second;
}

// True when the dollar form at `dollar`, whose run of name characters ends at
// `stop` and is `name` + `rest`, is the name's own begin or end marker and
// the template lacks the other one: it stands unpaired, which is a finding
// of its own. (A language entry is classified against its own language's
// template, so its markers may pair here and still be taken apart.)
bool isOwnUnpairedMarker(std::string_view text, std::size_t dollar, std::size_t stop,
                         std::string_view name, std::string_view rest,
                         const BlockMarkers& markers) {
  const std::string_view open = syntax::kMarkerOpen, close = syntax::kMarkerClose;
  const bool ownMarker = (rest == syntax::kBeginWord || rest == syntax::kEndWord) &&
                         dollar >= open.size() &&
                         text.substr(dollar - open.size(), open.size()) == open &&
                         text.substr(stop, close.size()) == close;
  if (!ownMarker) return false;
  return !markers.begins.has(name) || !markers.ends.has(name);
}

// Whether an occurrence of a shadowed dollar form counts: not the name's own
// unpaired marker, and not in what a discovered block removes. Made only for
// a template where some set name shadows a run.
class ShadowChecks {
 public:
  ShadowChecks(const std::string& text, const PlaceholderTable& table, const BlockMarkers& markers)
      : text_(text), markers_(markers), removed_(removedStretches(markers_, table)) {}

  // For the "$" at `dollar`, followed by `run`, which begins with `name`.
  bool counts(std::size_t dollar, std::string_view name, std::string_view run) const {
    return !isOwnUnpairedMarker(text_, dollar, dollar + 1 + run.size(), name,
                                run.substr(name.size()), markers_) &&
           !holds(removed_, dollar);
  }

  // Adds to `shadows` the first occurrence that counts of each name that
  // `scanFor` shadows (run -> the length of the name that shadows it), in
  // one pass over the text's "$".
  void scan(const std::unordered_map<std::string_view, std::size_t>& scanFor,
            std::vector<PrefixShadow>& shadows) const {
    std::unordered_set<std::string_view> found;
    const std::string_view text = text_;
    for (std::size_t dollar = text.find(syntax::kDollar); dollar != std::string_view::npos;
         dollar = text.find(syntax::kDollar, dollar + 1)) {
      const std::string_view run = text.substr(dollar + 1, runEnd(text, dollar) - dollar - 1);
      const auto shadowed = scanFor.find(run);
      if (shadowed == scanFor.end()) continue;
      const std::string_view name = run.substr(0, shadowed->second);
      if (found.count(name) != 0 || !counts(dollar, name, run)) continue;
      shadows.push_back({std::string(name), dollar, std::string(run)});
      found.insert(name);
    }
  }

 private:
  const std::string& text_;
  const BlockMarkers& markers_;
  const Stretches removed_;
};

}  // namespace

std::vector<PrefixShadow> findPrefixShadows(const TemplateIndex& index,
                                            const PlaceholderTable& table) {
  return findPrefixShadows(index, table, findBlockMarkers(index.text()));
}

std::vector<PrefixShadow> findPrefixShadows(const TemplateIndex& index,
                                            const PlaceholderTable& table,
                                            const BlockMarkers& markers) {
  // Which name expansion takes at the start of a run depends on the run
  // only: each distinct run is asked once, and a template whose runs no set
  // name shadows is not read again.
  std::unordered_map<std::string_view, std::vector<std::string_view>> shadowed;  // name -> runs
  for (const auto& [run, name] : shadowingNames(index.runs(), table)) shadowed[name].push_back(run);
  if (shadowed.empty()) return {};
  const ShadowChecks checks(index.text(), table, markers);
  std::vector<PrefixShadow> shadows;
  // The runs of the names whose first place does not count, and the length
  // of each one's name.
  std::unordered_map<std::string_view, std::size_t> scanFor;
  for (const auto& [name, runs] : shadowed) {
    std::string_view first = runs.front();
    for (const std::string_view run : runs) {
      if (index.firstDollarOf(run) < index.firstDollarOf(first)) first = run;
    }
    if (checks.counts(index.firstDollarOf(first), name, first)) {
      shadows.push_back({std::string(name), index.firstDollarOf(first), std::string(first)});
    } else {
      for (const std::string_view run : runs) scanFor.emplace(run, name.size());
    }
  }
  if (!scanFor.empty()) checks.scan(scanFor, shadows);
  std::sort(shadows.begin(), shadows.end(),
            [](const PrefixShadow& a, const PrefixShadow& b) { return a.position < b.position; });
  return shadows;
}
