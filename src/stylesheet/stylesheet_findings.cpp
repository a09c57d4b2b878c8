/*
 * Reads a patch, its required blocks and a stylesheet, and reports by line what stands out in
 * them. StylesheetLayout is built once for a stylesheet and keeps its rule heads, its comments and
 * two tables of selector borders, so that a question about a position needs no new scan of the
 * text. blocksTakenFromShadows uses it twice: to pass over the occurrences that stand as their own
 * selector, then to look for a rule elsewhere for the rest. The findings on the patch get offsets
 * from blockStarts and turn them into line numbers with LineIndex.
 */
#include "stylesheet/stylesheet_findings.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "stylesheet/brace_scan.h"
#include "stylesheet/rule_completion.h"

namespace {

bool isBlankOrTab(char byte) {
  return byte == ' ' || byte == '\t';
}

// The lines of a text, counted once: the 1-based number of the line that
// holds the byte at a position, at any position and in any order.
class LineIndex {
 public:
  explicit LineIndex(const std::string& text) : size_(text.size()) {
    for (const char *at = text.data(), *end = text.data() + text.size();
         (at = static_cast<const char*>(std::memchr(at, '\n', end - at))) != nullptr; ++at) {
      lineFeeds_.push_back(at - text.data());
    }
  }
  int32_t lineOf(std::size_t position) const {
    const std::size_t end = std::min(position, size_);
    return 1 + static_cast<int32_t>(std::lower_bound(lineFeeds_.begin(), lineFeeds_.end(), end) -
                                    lineFeeds_.begin());
  }

 private:
  std::size_t size_;
  std::vector<std::size_t> lineFeeds_;
};

// Where the scan for required blocks found each of `blocks` in `patch`.
std::vector<std::size_t> blockStarts(const std::string& patch, const TextList& blocks) {
  std::vector<std::size_t> starts;
  std::size_t scan = 0;
  for (const std::string& block : blocks) {
    starts.push_back(patch.find(block, scan));
    // Going on from the last byte of the block just found gives equal blocks their separate
    // starts. This needs `blocks` in patch order, each present in `patch`: a block of 19 bytes
    // found at 2 sets the scan to 20, its closing "}".
    scan = starts.back() + block.size() - 1;
  }
  return starts;
}

}  // namespace

std::size_t findUnclosedComment(const std::string& block) {
  for (std::size_t open = block.find("/*"); open != std::string::npos;) {
    std::size_t close = block.find("*/", open + 2);
    if (close == std::string::npos) return open;
    open = block.find("/*", close + 2);
  }
  return std::string::npos;
}

TextSpans commentSpans(const std::string& stylesheet) {
  TextSpans spans;
  for (std::size_t open = stylesheet.find("/*"); open != std::string::npos;) {
    const std::size_t close = stylesheet.find("*/", open + 2);
    if (close == std::string::npos) {
      spans.emplace_back(open, stylesheet.size());
      break;
    }
    spans.emplace_back(open, close + 2);
    open = stylesheet.find("/*", close + 2);
  }
  return spans;
}

bool standsAsOwnSelector(const std::string& stylesheet, std::size_t at, std::size_t length) {
  std::size_t before = at;
  while (before > 0 && isBlankOrTab(stylesheet[before - 1])) --before;
  if (before > 0 &&
      std::string_view("\n,}").find(stylesheet[before - 1]) == std::string_view::npos) {
    return false;
  }
  std::size_t after = std::min(at + length, stylesheet.size());
  while (after < stylesheet.size() && isBlankOrTab(stylesheet[after])) ++after;
  return after == stylesheet.size() ||
         std::string_view("\n,{").find(stylesheet[after]) != std::string_view::npos;
}

StylesheetLayout::StylesheetLayout(const std::string& stylesheet)
    : text_(stylesheet),
      heads_(ruleHeadSpans(stylesheet)),
      comments_(commentSpans(stylesheet)),
      ownStart_(stylesheet.size() + 1),
      ownEnd_(stylesheet.size() + 1) {
  // What stands before a position, past blanks and tabs, is the last other
  // byte before it; what stands after, the first other byte at or after it.
  const std::size_t size = stylesheet.size();
  // The start of the text counts as the start of a line.
  bool startsOwn = true;
  for (std::size_t at = 0; at < size; ++at) {
    // Stored before the byte at `at` is looked at, since the entry tells only of what stands
    // before it. In "h1, a {" the comma sets the flag for position 3, and the blank there keeps it
    // for 4, where "a" starts.
    ownStart_[at] = startsOwn;
    const char byte = stylesheet[at];
    if (!isBlankOrTab(byte)) startsOwn = byte == '\n' || byte == ',' || byte == '}';
  }
  ownStart_[size] = startsOwn;
  ownEnd_[size] = true;
  // Backwards, so that a blank or tab can copy the entry after it, which is already set; the entry
  // for the end of the text starts the chain.
  for (std::size_t at = size; at-- > 0;) {
    const char byte = stylesheet[at];
    ownEnd_[at] = isBlankOrTab(byte) ? ownEnd_[at + 1] : byte == '\n' || byte == ',' || byte == '{';
  }
}

bool StylesheetLayout::standsAsOwnSelector(std::size_t at, std::size_t length) const {
  const std::size_t size = text_.size();
  // The range check comes first, as it guards the reads of both tables.
  return at <= size && ownStart_[at] && ownEnd_[std::min(at + length, size)];
}

std::vector<std::size_t> findOwnRuleHeads(const StylesheetLayout& layout,
                                          const std::vector<std::string>& selectors) {
  // Every occurrence inside a rule head, overlapping ones too, is a candidate.
  return PatternSearch(selectors).firstIn(
      layout.text(), layout.ruleHeads(), [&](std::size_t at, std::size_t length) {
        return !layout.inComment(at) && layout.standsAsOwnSelector(at, length);
      });
}

std::size_t findOwnRuleHead(const std::string& stylesheet, const std::string& selector) {
  return findOwnRuleHeads(StylesheetLayout(stylesheet), {selector}).front();
}

std::vector<BlockFinding> blocksToAppend(const std::string& patch, const TextList& blocks,
                                         const std::vector<bool>& appended) {
  const std::vector<std::size_t> starts = blockStarts(patch, blocks);
  const LineIndex lines(patch);
  std::vector<BlockFinding> found;
  // An `appended` shorter than `blocks` leaves the blocks past its end out.
  for (std::size_t i = 0; i < blocks.size() && i < appended.size(); ++i) {
    if (appended[i]) found.push_back({i, selectorOf(blocks[i]), lines.lineOf(starts[i])});
  }
  return found;
}

std::vector<BlockFinding> blocksEndingInComments(const std::string& patch, const TextList& blocks) {
  const std::vector<std::size_t> starts = blockStarts(patch, blocks);
  const LineIndex lines(patch);
  std::vector<BlockFinding> found;
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    const std::size_t open = findUnclosedComment(blocks[i]);
    if (open == std::string::npos) continue;
    // `open` counts from the block's start, the line index from the patch's.
    found.push_back({i, selectorOf(blocks[i]), lines.lineOf(starts[i] + open)});
  }
  return found;
}

std::vector<ShadowedBlock> blocksTakenFromShadows(const std::string& patch, const TextList& blocks,
                                                  const std::string& stylesheet,
                                                  const std::vector<RuleFound>& found) {
  std::vector<ShadowedBlock> shadowed;
  if (found.empty()) return shadowed;
  const StylesheetLayout layout(stylesheet);
  // The occurrences taken that head no rule of their selector's own; each is
  // a finding unless another occurrence of the selector does.
  std::vector<const RuleFound*> taken;
  // Runs parallel to `taken`, and so do the results in `ownHeads`: entry k of each is about the
  // same rule.
  std::vector<std::string> selectors;
  for (const RuleFound& rule : found) {
    if (rule.block >= blocks.size()) continue;
    std::string selector = selectorOf(blocks[rule.block]);
    if (!layout.inComment(rule.position) &&
        layout.standsAsOwnSelector(rule.position, selector.size())) {
      continue;
    }
    taken.push_back(&rule);
    selectors.push_back(std::move(selector));
  }
  if (taken.empty()) return shadowed;
  const std::vector<std::size_t> ownHeads = findOwnRuleHeads(layout, selectors);
  const std::vector<std::size_t> starts = blockStarts(patch, blocks);
  const LineIndex patchLines(patch), stylesheetLines(stylesheet);
  for (std::size_t k = 0; k < taken.size(); ++k) {
    if (ownHeads[k] != std::string::npos) continue;
    const RuleFound& rule = *taken[k];
    shadowed.push_back({{rule.block, selectors[k], patchLines.lineOf(starts[rule.block])},
                        stylesheetLines.lineOf(rule.position),
                        layout.inComment(rule.position)});
  }
  return shadowed;
}

int32_t unclosedBlockLine(const std::string& stylesheet) {
  BraceScan scan(stylesheet, 0);
  std::size_t depth = 0, outermost = 0;
  for (std::size_t brace; (brace = scan.next()) != std::string::npos;) {
    if (stylesheet[brace] == '{') {
      if (depth++ == 0) outermost = brace;
    } else if (depth > 0) {
      // Reached only above 0, since `depth` is unsigned and a stray "}" would wrap it round.
      --depth;
    }
  }
  return depth > 0 ? LineIndex(stylesheet).lineOf(outermost) : 0;
}
