#include "generator.h"

// The page pipeline arrives with the template engine; until then a variant
// makes no pages and only its stylesheet is completed.
void Generator::generateVariant(const char*, const char*, const char*, bool) const {}
