// Stylesheet completion is Generator::completeStylesheet (generator.h); this
// is what others need of its reading of a required block.
#pragma once

#include <string>

// The selector of the required block `block`: what follows its first line
// feed (the whole block when it has none) up to the next line feed or "{".
// Empty when the block has no selector.
std::string selectorOf(const std::string& block);
