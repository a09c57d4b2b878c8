// -prune: the old pages of dropped languages, removed after the last variant
// of a run. The pages are those that the run's stale-page findings named
// (StalePageSearch, page_findings.h); which of them go is decided here, and
// the output (output_files.h) removes them, or under -check tells that it
// would.
#pragma once

#include <string>
#include <vector>

#include "output_files.h"
#include "run/findings.h"
#include "run/page_findings.h"
#include "tables.h"
#include "variant_notes.h"

// Of the stale pages that `search` found over a whole run, the paths of those
// that -prune removes, in byte order, each once: those that no variant of the
// run made (StalePageSearch::made), whose page name holds no "/", no
// separator of the platform and no "..", which are regular files of at least
// one byte in a real directory, each looked at itself (no symbolic link, on
// Windows no reparse point), where that directory holds nothing but regular
// files named like the pages of the run's variants. What cannot be looked at
// stays.
std::vector<std::string> prunablePages(const StalePageSearch& search);

// The end of a run under -prune: `findings`, where the run reports them,
// prints the findings of the stale pages that stay (reportHeldStalePages),
// then `output` removes each page of prunablePages, in their order, printing
// its line (OutputFiles::removeFile, which raises "nem torolheto: " + path
// where a page cannot be removed).
void prunePages(const StalePageSearch& search, FindingsReport* findings, OutputFiles& output);

// The notes of a run under -prune that reports no findings: of everything the
// steps tell, only what the stale pages are found from.
class StalePageNotes : public VariantNotes {
 public:
  void variantBegins() override { outputDir_.clear(); }
  void outputDirectory(const char* outputDir) override { outputDir_ = outputDir; }
  void variantEnded(const char* configPath, const char* templatePath, const LanguageTables& tables,
                    const TemplateTexts& templates, const EntrySources& sources) override;

  const StalePageSearch& search() const { return search_; }

 private:
  std::string outputDir_;
  StalePageSearch search_;
};
