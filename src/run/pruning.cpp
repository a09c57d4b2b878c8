#include "run/pruning.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/platform.h"
#include "text/string_utils.h"
#include "text/text_files.h"

namespace {

// True when the page name `name` names a file in the language directory
// itself: no separator takes it into another directory, no ".." out of it.
bool staysInItsDirectory(const std::string& name) {
  return name.find('/') == std::string::npos &&
         name.find(platform::pathSeparator()) == std::string::npos &&
         name.find("..") == std::string::npos;
}

// What -prune looks at in the language directories of a run, each directory
// once.
class PruneJudge {
 public:
  explicit PruneJudge(const StalePageSearch& search) {
    for (const auto& [code, name] : search.made()) {
      pageNames_.insert(name);
      made_.insert({code, folded(name)});
    }
  }

  bool removes(const StalePageSearch::Found& found) {
    const StalePage& page = found.page;
    return made_.count({page.code, folded(found.pageName)}) == 0 &&
           staysInItsDirectory(found.pageName) &&
           platform::entryTypeOf(page.path) == platform::EntryRegularFile &&
           !isEmptyFile(page.path.c_str()) && holdsOnlyPages(page);
  }

 private:
  // The directory of `page` is a real one, and all it holds are regular
  // files of the run's page names, so that nothing but pages goes with it.
  bool holdsOnlyPages(const StalePage& page) {
    const auto known = directories_.find(page.directory);
    if (known != directories_.end()) return known->second;
    bool onlyPages = platform::isRealDirectory(page.directory);
    std::vector<std::string> names;
    onlyPages = onlyPages && platform::listDirectory(page.directory, names);
    for (const std::string& name : names) {
      if (!onlyPages) break;
      onlyPages = pageNames_.count(name) != 0 &&
                  platform::entryTypeOf(platform::pathBeside(page.path, name.c_str())) ==
                      platform::EntryRegularFile;
    }
    directories_.emplace(page.directory, onlyPages);
    return onlyPages;
  }

  static std::string folded(std::string name) {
    toLowerCase(name);
    return name;
  }

  std::set<std::string> pageNames_;
  // The pages made, their names folded too: where the system takes a name
  // in any case, a page of another case is the same file.
  MadePages made_;
  std::map<std::string, bool> directories_;
};

}  // namespace

std::vector<std::string> prunablePages(const StalePageSearch& search) {
  PruneJudge judge(search);
  std::set<std::string> judged;
  std::vector<std::string> removed;
  for (const StalePageSearch::Found& found : search.found()) {
    if (judged.insert(found.page.path).second && judge.removes(found)) {
      removed.push_back(found.page.path);
    }
  }
  std::sort(removed.begin(), removed.end());
  return removed;
}

void prunePages(const StalePageSearch& search, FindingsReport* findings, OutputFiles& output) {
  const std::vector<std::string> removed = prunablePages(search);
  if (findings != nullptr) findings->reportHeldStalePages(removed);
  for (const std::string& path : removed) output.removeFile(path.c_str());
}

void StalePageNotes::variantEnded(const char* configPath, const char*, const LanguageTables& tables,
                                  const TemplateTexts& templates, const EntrySources&) {
  search_.variantEnded(outputDir_, configPath, tables, templates);
}
