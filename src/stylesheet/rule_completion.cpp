#include "stylesheet/rule_completion.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "generator.h"
#include "stylesheet/brace_scan.h"
#include "stylesheet/charset_rule.h"
#include "text/string_utils.h"
#include "text/text_files.h"

namespace {

const char kRequiredMark[] = "/* KELL:";

// Where the required block that starts at `start` of `patch` ends, when
// cut at its first "}" it ends at `end`. Its rest, what follows its first line
// feed (all of it when it has none), is read as CSS reads braces (BraceScan).
// A block whose cut holds a second "{" inside its first one is a nested block,
// such as an @media block with its rules: it ends at the "}" that closes its
// first "{", or at `end` when none does. Any other block ends at `end`, also
// where that "}" stands inside a comment.
//
// A nested block that never closes is scanned to the patch's end, so one
// scan for each block would read the patch once for each: the scans are
// looked up in `braces`, the table of the scans from every position of the
// patch (BraceTable), made once, for the first block whose cut holds two "{".
// What each block reads itself is its cut, and the cuts do not overlap.
std::size_t requiredBlockEnd(const std::string& patch, std::optional<BraceTable>& braces,
                             std::size_t start, std::size_t end) {
  const auto cutBegin = patch.begin() + static_cast<std::ptrdiff_t>(start);
  const auto cutEnd = patch.begin() + static_cast<std::ptrdiff_t>(end);
  const auto lineFeed = std::find(cutBegin, cutEnd, '\n');
  const auto rest = lineFeed < cutEnd ? lineFeed + 1 : cutBegin;
  // Before `end` the cut holds no "}": a nested block has two counted "{"
  // there, and so two "{" at all.
  if (std::count(rest, cutEnd, '{') < 2) return end;
  if (!braces) braces.emplace(patch);
  const std::size_t first = braces->firstBrace(static_cast<std::size_t>(rest - patch.begin()));
  if (first >= end || braces->firstBrace(first + 1) >= end) return end;
  // The "}" that brings the count from the first "{" on back to 0.
  const std::size_t close = braces->firstUnmatchedClose(first + 1);
  return close == std::string::npos ? end : close;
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

// Where a required block stands in the stylesheet as it was read.
struct BlockPresence {
  bool missing;  // to be appended
  // Where the rule search took it as present, the occurrence of its selector
  // that it accepted; otherwise npos.
  std::size_t ruleHead;
};

// The presence of every block of `blocks` in `stylesheet`, each sought in one
// pass for all: a block is present when the stylesheet holds it verbatim as it
// reads back, or else when an occurrence of its selector heads a rule; a block
// without a selector is never missing.
std::vector<BlockPresence> presenceOf(const TextList& blocks, const std::string& stylesheet) {
  std::vector<std::string> readBack;
  for (const std::string& block : blocks) readBack.push_back(blockAsReadBack(block));
  const std::vector<std::size_t> verbatim =
      PatternSearch(readBack).firstIn(stylesheet, {{0, stylesheet.size()}});
  std::vector<bool> present;
  std::vector<std::string> selectors;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    // The empty text stands anywhere, as a search for it finds it.
    present.push_back(readBack[i].empty() || verbatim[i] != std::string::npos);
    selectors.push_back(present.back() ? std::string() : selectorOf(blocks[i]));
  }
  const std::vector<std::size_t> heads =
      findRuleHeads(stylesheet, ruleHeadSpans(stylesheet), selectors);
  std::vector<BlockPresence> presence;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    if (present[i] || selectors[i].empty()) {
      presence.push_back({false, std::string::npos});
    } else {
      presence.push_back({heads[i] == std::string::npos, heads[i]});
    }
  }
  return presence;
}

}  // namespace

TextList requiredBlocks(const std::string& patch) {
  TextList blocks;
  std::optional<BraceTable> braces;
  std::size_t scan = 0;
  for (;;) {
    std::size_t start = patch.find(kRequiredMark, scan);
    if (start == std::string::npos) break;
    std::size_t end = patch.find('}', start);
    if (end == std::string::npos) break;
    end = requiredBlockEnd(patch, braces, start, end);
    blocks.push_back(patch.substr(start, end - start + 1));
    scan = end;
  }
  return blocks;
}

TextSpans ruleHeadSpans(const std::string& stylesheet) {
  TextSpans heads;
  // A "{" after the last "}" has no "}" after it.
  const std::size_t lastClose = stylesheet.rfind('}');
  if (lastClose == std::string::npos) return heads;
  std::size_t start = 0;
  for (std::size_t at = 0; at < lastClose; ++at) {
    const char byte = stylesheet[at];
    if (byte != '{' && byte != '}') continue;
    if (byte == '{' && start < at) heads.emplace_back(start, at);
    start = at + 1;
  }
  return heads;
}

std::vector<std::size_t> findRuleHeads(const std::string& stylesheet, const TextSpans& heads,
                                       const std::vector<std::string>& selectors) {
  // Without a brace of its own, an occurrence lies wholly inside the stretch
  // between two braces that holds its start, and the next "{" comes before the
  // next "}" just when that stretch is a rule head. The completion's search
  // went on the selector's length after each occurrence that it refused; it
  // refused only occurrences outside rule heads, which end before the next
  // rule head starts, so it always reached the first occurrence inside one.
  return PatternSearch(selectors).firstIn(stylesheet, heads);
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
  const InputText patchInput = readPrepared(patchPath, true, InputPatch);
  if (!quiet()) out_ << "Feldolgozas:" << patchPath << "\n";
  sayDecided(patchPath, patchInput.decided);
  const std::string& patch = *patchInput.text;
  const TextList blocks = requiredBlocks(patch);
  if (blocks.empty()) {
    // A quiet run names the patch that the complaint is about.
    if (quiet()) out_ << "Feldolgozas:" << patchPath << "\n";
    out_ << " - rossz input file!\r\n";
    return;
  }
  const std::string stylesheet = readInput(stylesheetPath, false, InputStylesheet);
  // Every block is tested against the stylesheet as it was read, not against
  // blocks appended before it.
  const std::vector<BlockPresence> presence = presenceOf(blocks, stylesheet);
  std::string additions;
  std::vector<bool> appended;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    appended.push_back(presence[i].missing);
    if (appended.back()) additions += "\n\n" + blocks[i] + "\n\n";
    if (presence[i].ruleHead != std::string::npos) {
      notes_.ruleFound(i, stylesheet, presence[i].ruleHead);
    }
  }
  std::string completed = stylesheet + additions;
  collapseLineFeedRuns(completed);
  // Written as UTF-8, the stylesheet says so where it names its encoding.
  if (utf8()) rewriteCharsetRuleToUtf8(completed);
  writeIfChanged(stylesheetPath, completed);
  notes_.stylesheetCompleted(patchPath, stylesheetPath, patch, blocks, appended, stylesheet);
}
