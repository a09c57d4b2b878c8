#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "generator.h"
#include "platform/platform.h"
#include "program_error.h"
#include "run/page_expansions.h"
#include "template/classification.h"
#include "text/charset_declaration.h"
#include "text/string_utils.h"
#include "text/text_files.h"

void Generator::generateVariant(const char* configPath, const char* templatePath,
                                const char* outputDir, bool ignoreMissing) const {
  notes_.variantBegins();
  notes_.outputDirectory(outputDir);
  LanguageTables tables;
  TemplateTexts templates;
  TemplateIndexes indexes;
  EntrySources sources;
  readConfiguration(tables, templates, configPath, templatePath, ignoreMissing, &indexes, &sources);
  addDiscoveredPlaceholders(tables, templates, &indexes);
  notes_.templatesIndexed(tables, indexes);
  indexes.clear();

  PathBuffer templateDir;
  copyIntoPathBuffer(templateDir, templatePath);
  platform::pathRemoveFileSpec(templateDir);
  if (templateDir.empty()) copyIntoPathBuffer(templateDir, ".");
  loadTextFilePlaceholders(tables, templateDir.c_str(), ignoreMissing, &sources);

  // A configuration without a content line has no file name and no page: the
  // variant is left out, and said so, since its pages were surely meant.
  if (tables.empty()) {
    messages_.say(MessageKind::Warning, std::string("file ") + configPath + " makes no page");
    notes_.variantEnded(configPath, templatePath, tables, templates, sources);
    return;
  }
  // The base table's file name names the pages of every language; when there
  // is no base table, the first language's does.
  PathBuffer fileName;
  copyIntoPathBuffer(fileName, tables.begin()->second.begin()->second.text.c_str());
  // The notes may look at what the variant read while its pages are
  // written; it is theirs until the variant is left, however it is left.
  struct LeaveVariant {
    VariantNotes& notes;
    ~LeaveVariant() { notes.variantLeft(); }
  } leave{notes_};
  notes_.variantRead(configPath, templatePath, tables, templates, sources);
  writePages(tables, outputDir, fileName.c_str(), templates);
  notes_.variantEnded(configPath, templatePath, tables, templates, sources);
}

void Generator::writePages(const LanguageTables& tables, const char* outputDir,
                           const char* fileName, const TemplateTexts& templates) const {
  // The pages' paths are formed first: expansion names its page when the
  // page grows too large.
  std::vector<PathBuffer> directories;
  std::vector<PathBuffer> paths;
  std::vector<PageExpansions::Page> pages;
  for (const auto& [code, table] : tables) {
    PathBuffer& directory = directories.emplace_back();
    copyIntoPathBuffer(directory, outputDir);
    if (!code.empty()) platform::pathAppend(directory, code.c_str());
    PathBuffer& path = paths.emplace_back(directory);
    platform::pathAppend(path, fileName);
    pages.push_back({&table, templates.at(code).str(), path.str(), utf8(),
                     output_.judgesPagesAhead(), notes_.looksAtPages()});
  }
  const unsigned threads = PageExpansions::threadsFor(pages.size());
  PageExpansions expansions(std::move(pages), kExpansionLimits, threads);
  std::size_t index = 0;
  for (const auto& language : tables) {
    const std::string& code = language.first;
    const PathBuffer& directory = directories[index];
    const PathBuffer& path = paths[index];
    // A UTF-8 page says so wherever it says what it is written in.
    const PageExpansions::Expanded made = expansions.take(index++);
    const std::string& page = made.text;
    const bool declaresCharset = made.declaresCharset;
    // Only the language's own directory is made; the output directory must
    // be there already.
    SystemFailure failure;
    if (!code.empty() && !platform::pathIsDirectory(directory.c_str()) &&
        !output_.makeDirectory(directory.c_str(), &failure)) {
      throw ProgramError(std::string("dir. letrehozas hiba: ") + directory.c_str(),
                         platform::failureReason(failure));
    }
    // A page emptied by a renamed or empty template would take the site's
    // text offline: a file that holds text stays.
    if (isBlank(page) && !isBlank(readTextFile(path.c_str(), false))) {
      output_.keep(path.c_str());
      messages_.say(MessageKind::Warning,
                    path.str() + ": the page would be empty; the old page stays");
      continue;
    }
    // What the page replaces is not wanted here: the output need not make
    // its text.
    output_.removeLeftover(path.c_str());
    output_.replaceIfChanged(path.c_str(), page, &made.old);
    notes_.pageJudged(path.c_str(), page, made.unstableLine);
    if (!declaresCharset) notes_.pageDeclaresNoCharset(code);
    if (!utf8() && made.holdsEightBitByte) notes_.pageHoldsEightBitText(code);
  }
}
