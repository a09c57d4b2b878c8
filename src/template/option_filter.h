// The option filter of kept blocks: the entry syntax::kOptionListName lists the option
// values that a variant and language leave out of the page's selection lists.
#pragma once

#include <string>

// Drops from `blockText` every line that, after its leading spaces and tabs,
// begins with the option element of one of the space-separated values in
// `optionList` ("<option value=\"" + value + "\">", the letters A to Z in any
// case). The lines are split at line feeds and joined again, so a block text
// that ends in a line feed loses it, also when no line is dropped.
void dropListedOptions(std::string& blockText, const std::string& optionList);
