#include "stylesheet/rule_completion.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "generator.h"
#include "stylesheet/charset_rule.h"
#include "text/string_utils.h"
#include "text/text_files.h"

namespace {

const char kRequiredMark[] = "/* KELL:";

// The required blocks of `patch`: from each "/* KELL:" through the first "}"
// after it. The scan for the next block goes on at that "}", so a mark inside
// a block starts no block of its own.
TextList requiredBlocks(const std::string& patch) {
  TextList blocks;
  std::size_t scan = 0;
  for (;;) {
    std::size_t start = patch.find(kRequiredMark, scan);
    if (start == std::string::npos) break;
    std::size_t end = patch.find('}', start);
    if (end == std::string::npos) break;
    blocks.push_back(patch.substr(start, end - start + 1));
    scan = end;
  }
  return blocks;
}

// `block` as the stylesheet that holds it reads back: every line trimmed as
// reading trims it. A patch line keeps what one trim leaves, such as a carriage
// return before a trailing blank, which the next reading trims away; the block
// is then found again in the stylesheet it was appended to.
std::string blockAsReadBack(const std::string& block) {
  std::string text = normalisedText(block);
  // The block ends in its "}"; the line feed after it is not part of it.
  if (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// True when `block` is to be appended. Where the rule search took it as
// present, `ruleHead` is the occurrence of its selector that it accepted;
// otherwise npos.
bool isMissing(const std::string& block, const std::string& stylesheet, std::size_t& ruleHead) {
  ruleHead = std::string::npos;
  if (stylesheet.find(blockAsReadBack(block)) != std::string::npos) return false;
  std::string selector = selectorOf(block);
  if (selector.empty()) return false;
  ruleHead = findRuleHead(stylesheet, selector, selector.size(), [](std::size_t) { return true; });
  return ruleHead == std::string::npos;
}

}  // namespace

std::size_t findRuleHead(const std::string& stylesheet, const std::string& selector,
                         std::size_t step, const std::function<bool(std::size_t)>& accept) {
  if (selector.empty()) return std::string::npos;
  // The occurrences come in increasing order, so the next "{" and "}" found
  // for one occurrence stay valid for later ones until they are passed.
  std::size_t nextOpen = 0, nextClose = 0;
  bool started = false;
  for (std::size_t at = stylesheet.find(selector); at != std::string::npos;
       at = stylesheet.find(selector, at + step)) {
    if (!started || (nextOpen != std::string::npos && nextOpen < at)) {
      nextOpen = stylesheet.find('{', at);
    }
    if (!started || (nextClose != std::string::npos && nextClose < at)) {
      nextClose = stylesheet.find('}', at);
    }
    started = true;
    if (nextOpen != std::string::npos && nextClose != std::string::npos && nextOpen < nextClose &&
        accept(at)) {
      return at;
    }
  }
  return std::string::npos;
}

// Empty when the block has none, or when it is empty, which would match
// everywhere and is treated alike.
std::string selectorOf(const std::string& block) {
  std::size_t lineFeed = block.find('\n');
  std::size_t restStart = lineFeed == std::string::npos ? 0 : lineFeed + 1;
  std::size_t end = block.find_first_of("\n{", restStart);
  if (end == std::string::npos) return std::string();
  return block.substr(restStart, end - restStart);
}

void Generator::completeStylesheet(const char* patchPath, const char* stylesheetPath) const {
  std::string patch = readTextFile(patchPath, true);
  if (!quiet()) out_ << "Feldolgozas:" << patchPath << "\n";
  patch = decideInput(patchPath, std::move(patch));
  const TextList blocks = requiredBlocks(patch);
  if (blocks.empty()) {
    // A quiet run names the patch that the complaint is about.
    if (quiet()) out_ << "Feldolgozas:" << patchPath << "\n";
    out_ << " - rossz input file!\r\n";
    return;
  }
  std::string stylesheet = decideInput(stylesheetPath, readTextFile(stylesheetPath, false));
  // Every block is tested against the stylesheet as it was read, not against
  // blocks appended before it.
  std::string additions;
  std::vector<bool> appended;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    std::size_t ruleHead;
    appended.push_back(isMissing(blocks[i], stylesheet, ruleHead));
    if (appended.back()) additions += "\n\n" + blocks[i] + "\n\n";
    if (ruleHead != std::string::npos) notes_.ruleFound(i, stylesheet, ruleHead);
  }
  stylesheet += additions;
  collapseLineFeedRuns(stylesheet);
  // Written as UTF-8, the stylesheet says so where it names its encoding.
  if (utf8()) rewriteCharsetRuleToUtf8(stylesheet);
  writeIfChanged(stylesheetPath, stylesheet);
  notes_.stylesheetCompleted(patchPath, stylesheetPath, patch, blocks, appended);
}
