// The two errors that end a page's expansion. A leaf: the token-page engine
// (expansion.cpp) and the steps on a flat page (flat_steps.cpp) both raise
// them, and neither calls into the other for it.
#pragma once

#include <string>

// "tul mely beagyazas: " + `name`: the block replacement of entry `name`
// reached a nesting limit.
[[noreturn]] void raiseNestingTooDeep(const std::string& name);

// "tul nagy lap: " + `pagePath`: the page would pass its size or work limit.
[[noreturn]] void raisePageTooLarge(const char* pagePath);
