// The literal discovery of placeholder names, kept as the reference that
// TemplateIndex is tested against: every candidate is classified by plain
// search through the whole template. Built into the tests and fuzz targets
// only. (The literal classification itself is classifyByPlainSearch.)
#pragma once

#include <string>

#include "tables.h"

// Adds to `names` every name after a "$" in `templateText` (with "_begin" and
// "_end" removed) that classifies as more than KindAbsent.
void collectDollarNamesReference(const std::string& templateText, NameSet& names);
