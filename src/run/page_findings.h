// The findings of the pages that a variant writes: a page that never reads
// back as written, and the pages of languages the variant no longer has. The
// pipeline writes the pages (pipeline.cpp); these look at what it wrote, or
// left, in the output directory.
#pragma once

#include <cstddef>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "tables.h"

// The position in `content` of the first line that reads back other than it
// was written, because it ends in a blank, a tab or a carriage return, begins
// with a tab, a carriage return, or is a last line without its line feed; npos
// when `content` reads back unchanged.
std::size_t findUnstableLine(const std::string& content);

// The pages of the run so far, as (language code folded, page name).
using MadePages = std::set<std::pair<std::string, std::string>>;

// A page of a language that the variant no longer has.
struct StalePage {
  std::string path;
  std::string code;       // its language, folded
  std::string directory;  // the directory it lies in, as the page's path begins
};

// The pages of languages the variant no longer has: a subdirectory of the
// output directory `outputDir` named like a language, whose code no template
// of `templates` has, holding a regular file of the variant's `pageName` that
// no page of `made` is. In the directory's order. A path that would not fit a
// PathBuffer is no page a run wrote, and is passed over.
std::vector<StalePage> findStalePages(const std::string& outputDir, const std::string& pageName,
                                      const TemplateTexts& templates, const MadePages& made);

// The stale pages of a whole run, variant by variant: each variant's pages of
// languages it no longer has (findStalePages), among the pages that the run
// has not made before it, and the pages that the run made.
class StalePageSearch {
 public:
  // A stale page, the variant's page name and the configuration that no
  // longer makes it.
  struct Found {
    StalePage page;
    std::string pageName;
    std::string configPath;
  };

  // The variant of `configPath` ended with `tables` and `templates`, its
  // pages in `outputDir`: returns its stale pages, and notes them (found)
  // and its pages as made (made). None where the variant has no page or no
  // output directory was named.
  std::vector<StalePage> variantEnded(const std::string& outputDir, const char* configPath,
                                      const LanguageTables& tables, const TemplateTexts& templates);

  // Every stale page found so far, in the order found; a page that several
  // variants name is here for each.
  const std::vector<Found>& found() const { return found_; }
  // The pages of the run so far, of every variant that had a page.
  const MadePages& made() const { return made_; }

 private:
  MadePages made_;
  std::vector<Found> found_;
};
