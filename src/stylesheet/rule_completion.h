// Stylesheet completion is Generator::completeStylesheet (generator.h); this
// is what others need of its reading of a required block and of its rule
// search.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "stylesheet/pattern_search.h"
#include "text/string_utils.h"

// The required blocks of `patch`: from each "/* KELL:" through the first "}"
// after it, or through the "}" that closes a nested block. The scan for the
// next block goes on at that "}", so a mark inside a block starts no block of
// its own. Linear in the patch.
TextList requiredBlocks(const std::string& patch);

// The selector of the required block `block`: what follows its first line
// feed (the whole block when it has none) up to the next line feed or "{".
// Empty when the block has no selector. It never holds a "{" or "}": a
// block's first "}" ends it, or follows its first "{".
std::string selectorOf(const std::string& block);

// The rule heads of `stylesheet`: each stretch from its start, or from after
// a "{" or "}", up to the next "{", where a "}" follows that "{" somewhere.
// An occurrence of a selector heads a rule, for the rule search, where it lies
// inside one of them: the next "{" after it comes before the next "}".
TextSpans ruleHeadSpans(const std::string& stylesheet);

// For each of `selectors`, which hold no "{" or "}" (as selectorOf gives
// them), the first occurrence in `stylesheet` that heads a rule, in one pass
// over the rule heads `heads` (ruleHeadSpans of the stylesheet); npos where
// there is none, and for the empty selector.
std::vector<std::size_t> findRuleHeads(const std::string& stylesheet, const TextSpans& heads,
                                       const std::vector<std::string>& selectors);
