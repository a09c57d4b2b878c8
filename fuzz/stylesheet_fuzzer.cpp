// Stylesheet completion. One input is the patch and the existing stylesheet,
// in parts (fuzz_support.h); without a second part there is no stylesheet.
// Besides the sanitizers: a completed stylesheet holds what the old one held
// before its first empty line (an unwritten one is unchanged), and no
// temporary file is left; each block is taken as present, or appended, as a
// search of the stylesheet for that block alone takes it (the literal rule
// search, rule_search_reference.h), and the findings' search for rules of a
// selector's own finds what the literal one finds for each block alone.
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "generator.h"
#include "stylesheet/rule_completion.h"
#include "stylesheet/rule_search_reference.h"
#include "stylesheet/stylesheet_findings.h"
#include "text/text_files.h"
#include "variant_notes.h"

namespace {

// Hears what completion found of each block.
class CompletionNotes : public VariantNotes {
 public:
  void ruleFound(std::size_t block, const std::string&, std::size_t position) override {
    found.emplace_back(block, position);
  }
  void stylesheetCompleted(const char*, const char*, const std::string&,
                           const std::vector<std::string>& completed,
                           const std::vector<bool>& appendedBlocks, const std::string&) override {
    blocks = completed;
    appended = appendedBlocks;
  }
  std::vector<std::pair<std::size_t, std::size_t>> found;
  std::vector<std::string> blocks;
  std::vector<bool> appended;
};

// Each block sought alone in `stylesheet`, the stylesheet as it was read.
void checkAgainstTheLiteralSearch(const CompletionNotes& notes, const std::string& stylesheet) {
  std::vector<std::pair<std::size_t, std::size_t>> found;
  std::vector<std::string> selectors;
  std::vector<std::size_t> ownHeads;
  for (std::size_t i = 0; i < notes.blocks.size(); ++i) {
    std::string readBack = normalisedText(notes.blocks[i]);
    readBack.pop_back();
    const std::string selector = selectorOf(notes.blocks[i]);
    selectors.push_back(selector);
    ownHeads.push_back(findOwnRuleHeadReference(stylesheet, selector));
    bool missing = false;
    if (stylesheet.find(readBack) == std::string::npos && !selector.empty()) {
      const std::size_t head = findRuleHeadReference(stylesheet, selector, selector.size(),
                                                     [](std::size_t) { return true; });
      if (head != std::string::npos) found.emplace_back(i, head);
      missing = head == std::string::npos;
    }
    if (i >= notes.appended.size() || notes.appended[i] != missing) std::abort();
  }
  if (found != notes.found) std::abort();
  if (findOwnRuleHeads(StylesheetLayout(stylesheet), selectors) != ownHeads) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzz::splitParts(data, size);
  fuzz::ScratchDirectory scratch;
  fuzz::writeFile("p.csp", fuzz::part(parts, 0));
  if (parts.size() > 1) fuzz::writeFile("www/p.css", fuzz::part(parts, 1));
  fuzz::writeFile("www/.keep", "");

  std::ostringstream out, err;
  CompletionNotes notes;
  Generator generator(out, err, nullptr, &notes);
  std::string before, after;
  try {
    before = generator.readTextFile("www/p.css", false);
    generator.completeStylesheet("p.csp", "www/p.css");
    after = generator.readTextFile("www/p.css", false);
  } catch (const std::logic_error&) {
    return 0;  // the program's error, reported as a run reports it
  }
  // Completion appends and collapses runs of empty lines; the old lines up to
  // its first empty line stay in front, as reading them back gives them.
  const std::size_t firstEmptyLine = before.find("\n\n");
  fuzz::writeFile(
      "kept.txt",
      before.substr(0, firstEmptyLine == std::string::npos ? before.size() : firstEmptyLine + 1));
  const std::string kept = generator.readTextFile("kept.txt", true);
  const bool written = out.str().find(" OK\r\n") != std::string::npos;
  if (written ? after.compare(0, kept.size(), kept) != 0 : after != before) std::abort();
  if (fuzz::temporaryFileLeft()) std::abort();
  checkAgainstTheLiteralSearch(notes, before);
  return 0;
}
