// Random expansion cases for comparing the fast expansion with the literal
// reference, shared by the unit tests (drawn from a seed) and the fuzz target
// (drawn from the fuzzer's bytes). The cases use a small alphabet of names
// that prefix one another, whole and broken forms, forms glued to name
// characters, values that carry forms and blocks, line-feed runs, option
// lines, zero bytes and small limits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tables.h"
#include "template/expansion.h"

namespace template_cases {

struct Case {
  PlaceholderTable table;
  std::string templateText;
  ExpansionLimits limits;
};

// The page, or the error's message (and an empty page) when expansion raised.
struct Outcome {
  std::string page;
  std::string error;
};

// Draws cases from a deterministic generator.
class Generator {
 public:
  explicit Generator(uint64_t seed) : state_(seed * 2654435761u + 1) {}
  Case next();

 private:
  uint64_t state_;
};

// The case that `size` bytes at `data` pick; bytes past the end read as 0.
Case caseFromBytes(const uint8_t* data, std::size_t size);

Outcome expandFast(const Case& c);
Outcome expandByReference(const Case& c);

// The names the cases draw from.
const std::vector<std::string>& names();

// `bytes` with line feeds, zero bytes and other unprintable bytes escaped.
std::string escaped(const std::string& bytes);
// The case's table, template and limits, readably.
std::string describe(const Case& c);

}  // namespace template_cases
