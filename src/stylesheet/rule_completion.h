// Stylesheet completion is Generator::completeStylesheet (generator.h); this
// is what others need of its reading of a required block.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The selector of the required block `block`: what follows its first line
// feed (the whole block when it has none) up to the next line feed or "{".
// Empty when the block has no selector.
std::string selectorOf(const std::string& block);

// The first occurrence of `selector` in `stylesheet` that heads a rule (the
// next "{" after it comes before the next "}") and that `accept` takes; npos
// when there is none, and for the empty selector. Each search for the next
// occurrence goes on `step` bytes after the last one: the completion skips
// the selector's length, as its rule search does.
std::size_t findRuleHead(const std::string& stylesheet, const std::string& selector,
                         std::size_t step, const std::function<bool(std::size_t)>& accept);
