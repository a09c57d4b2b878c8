/*
 * Throws std::logic_error with a fixed prefix joined to the entry name or page path.
 */
#include "template/expansion_errors.h"

#include <stdexcept>

void raiseNestingTooDeep(const std::string& name) {
  throw std::logic_error("tul mely beagyazas: " + name);
}

void raisePageTooLarge(const char* pagePath) {
  throw std::logic_error(std::string("tul nagy lap: ") + pagePath);
}
