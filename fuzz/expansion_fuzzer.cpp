// One input picks an expansion case (a table, a template and small limits,
// template_cases.h) and both the fast expansion and the literal reference
// expand it: the pages, or the errors, must be the same. The same template is
// classified and its names discovered both ways.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "template/classification.h"
#include "template/classification_reference.h"
#include "template_cases.h"

namespace {

[[noreturn]] void differ(const template_cases::Case& c, const char* what) {
  std::fprintf(stderr, "fast and literal %s differ:\n%s", what,
               template_cases::describe(c).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const template_cases::Case c = template_cases::caseFromBytes(data, size);
  const template_cases::Outcome fast = template_cases::expandFast(c);
  const template_cases::Outcome literal = template_cases::expandByReference(c);
  if (fast.page != literal.page || fast.error != literal.error) differ(c, "expansions");

  const TemplateIndex index(c.templateText);
  for (const std::string& name : template_cases::names()) {
    if (index.kindOf(name) != classifyByPlainSearch(c.templateText, name)) {
      differ(c, "classifications");
    }
  }
  NameSet fastNames, literalNames;
  index.collectNames(fastNames);
  collectDollarNamesReference(c.templateText, literalNames);
  if (fastNames != literalNames) differ(c, "discoveries");
  return 0;
}
