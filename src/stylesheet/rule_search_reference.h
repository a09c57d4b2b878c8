// The literal rule searches of stylesheet completion and its findings, kept
// as the reference that the one-pass searches (findRuleHeads,
// findOwnRuleHeads) are tested against: each selector sought on its own
// through the whole stylesheet, occurrence after occurrence. Built into the
// tests and fuzz targets only, never into the shipped program.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

// The first occurrence of `selector` in `stylesheet` that heads a rule (the
// next "{" after it comes before the next "}") and that `accept` takes; npos
// when there is none, and for the empty selector. Each search for the next
// occurrence goes on `step` bytes after the last one: the completion skips
// the selector's length.
std::size_t findRuleHeadReference(const std::string& stylesheet, const std::string& selector,
                                  std::size_t step, const std::function<bool(std::size_t)>& accept);

// The first occurrence of `selector` that heads a rule of its own: every
// occurrence, overlapping ones too, outside comments and standing as its own
// selector.
std::size_t findOwnRuleHeadReference(const std::string& stylesheet, const std::string& selector);
