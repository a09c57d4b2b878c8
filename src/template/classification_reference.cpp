// A literal reference, the oracle the fast code is tested against. It keeps
// its own copies of the page syntax (the name characters, the marker texts,
// "IndexKihagy") instead of taking them from page_syntax.h, on purpose: a
// mistake in the shared header would otherwise hide in both.
#include "template/classification_reference.h"

#include "template/classification.h"
#include "text/string_utils.h"

namespace {

const char kNameCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";

}  // namespace

void collectDollarNamesReference(const std::string& templateText, NameSet& names) {
  std::size_t scan = 0;
  for (;;) {
    std::size_t dollar = templateText.find('$', scan);
    if (dollar == std::string::npos) return;
    std::size_t stop = templateText.find_first_not_of(kNameCharacters, dollar + 1);
    std::string candidate = templateText.substr(dollar + 1, stop - (dollar + 1));
    if (!candidate.empty()) {
      replaceAll(candidate, "_begin", "");
      replaceAll(candidate, "_end", "");
      if (classifyByPlainSearch(templateText, candidate) != KindAbsent) names.insert(candidate);
    }
    if (stop == std::string::npos) return;
    scan = stop;
  }
}
