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
  std::string code;  // its language, folded
};

// The pages of languages the variant no longer has: a subdirectory of the
// output directory `outputDir` named like a language, whose code no template
// of `templates` has, holding a regular file of the variant's `pageName` that
// no page of `made` is. In the directory's order. A path that would not fit a
// PathBuffer is no page a run wrote, and is passed over.
std::vector<StalePage> findStalePages(const std::string& outputDir, const std::string& pageName,
                                      const TemplateTexts& templates, const MadePages& made);
