// The findings of stylesheet completion, on the patch, its required blocks and
// the stylesheet as it was read: the blocks that would be appended, blocks
// with a "/*" that has no "*/" before their closing "}", blocks taken as
// present from a comment or a longer selector, and a block of the stylesheet
// that is never closed. Each finding is found here and
// printed by the run's report (run/findings.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "stylesheet/pattern_search.h"
#include "text/string_utils.h"

// The position of the first "/*" in `block` that has no "*/" after it, or
// npos.
std::size_t findUnclosedComment(const std::string& block);

// The comments of a stylesheet, in text order: each from its "/*" up to the
// end of the first "*/" after it, or to the end of the text; [first, second).
TextSpans commentSpans(const std::string& stylesheet);

// True when the `length` bytes at `at` of `stylesheet` stand as a selector of
// their own: before them on their line, past blanks and tabs, nothing or a
// "," or "}"; after them, past blanks and tabs, the line's end, a "," or "{".
bool standsAsOwnSelector(const std::string& stylesheet, std::size_t at, std::size_t length);

// A stylesheet as its findings read it, each part found once: its rule heads
// (ruleHeadSpans), its comments, and where a selector can stand as one of its
// own. It refers to the stylesheet, which must outlive it.
class StylesheetLayout {
 public:
  explicit StylesheetLayout(const std::string& stylesheet);

  const std::string& text() const { return text_; }
  const TextSpans& ruleHeads() const { return heads_; }
  bool inComment(std::size_t position) const { return insideSpan(comments_, position); }
  // As standsAsOwnSelector, at any position at once.
  bool standsAsOwnSelector(std::size_t at, std::size_t length) const;

 private:
  const std::string& text_;
  TextSpans heads_;
  TextSpans comments_;
  // Whether what stands before a position (ownStart_), or after it
  // (ownEnd_), lets a selector start, or end, there; one entry for each
  // position up to the end of the text.
  std::vector<bool> ownStart_, ownEnd_;
};

// For each of `selectors` (which hold no "{" or "}", as selectorOf gives
// them), the first occurrence in the stylesheet of `layout` that heads a rule
// of its own: outside comments, standing as its own selector, and followed by
// a "{" before the next "}"; npos when none does. One pass for all.
std::vector<std::size_t> findOwnRuleHeads(const StylesheetLayout& layout,
                                          const std::vector<std::string>& selectors);
// The same for one selector.
std::size_t findOwnRuleHead(const std::string& stylesheet, const std::string& selector);

// A rule search that took the required block `block` (its index among the
// patch's blocks) as present from the occurrence of its selector at `position`
// of the stylesheet.
struct RuleFound {
  std::size_t block;
  std::size_t position;
};

// A required block that a finding is about: its index, its selector and the
// line of the patch that the finding names.
struct BlockFinding {
  std::size_t block;
  std::string selector;
  int32_t line;
};

// The blocks of `blocks` (the required blocks of `patch`, in patch order) that
// are appended where `appended` is set, at the lines they start on.
std::vector<BlockFinding> blocksToAppend(const std::string& patch, const TextList& blocks,
                                         const std::vector<bool>& appended);

// The blocks that end inside a comment, a "/*" without its "*/" before their
// closing "}", at the line of that "/*".
std::vector<BlockFinding> blocksEndingInComments(const std::string& patch, const TextList& blocks);

// A block taken as present from an occurrence of its selector that heads no
// rule of the selector's own, where no occurrence does.
struct ShadowedBlock {
  BlockFinding block;      // at the line the block starts on
  int32_t stylesheetLine;  // of the occurrence taken
  bool inComment;          // else it stands inside a longer selector
};

// The blocks that the rule searches `found` took as present from `stylesheet`
// that way, in the order of `found`.
std::vector<ShadowedBlock> blocksTakenFromShadows(const std::string& patch, const TextList& blocks,
                                                  const std::string& stylesheet,
                                                  const std::vector<RuleFound>& found);

// The line of the outermost "{" of `stylesheet` that no "}" closes, its braces
// counted from its first byte as BraceScan counts them, the count never going
// below 0 (a "}" with no "{" open is passed over); 0 when every block is
// closed. What is appended to such a stylesheet lands inside that block.
int32_t unclosedBlockLine(const std::string& stylesheet);
