/*
 * Throws both limit errors as ExpansionLimitError, so only the message text tells them apart.
 */
#include "template/expansion_errors.h"

#include "program_error.h"

void raiseNestingTooDeep(const std::string& name) {
  throw ExpansionLimitError("tul mely beagyazas: " + name);
}

void raisePageTooLarge(const char* pagePath) {
  throw ExpansionLimitError(std::string("tul nagy lap: ") + pagePath);
}
