/*
 * Walks the occurrences of one selector with find, keeps those whose next "{" comes before the
 * next "}", and lets a callback decide on each, which for own rule heads turns down comments and
 * longer selectors.
 */
#include "stylesheet/rule_search_reference.h"

#include <string>

#include "stylesheet/stylesheet_findings.h"

std::size_t findRuleHeadReference(const std::string& stylesheet, const std::string& selector,
                                  std::size_t step,
                                  const std::function<bool(std::size_t)>& accept) {
  // find matches an empty selector at every position, and a caller that passes the selector's
  // length as `step` would then never move on.
  if (selector.empty()) return std::string::npos;
  // The occurrences come in increasing order, so the next "{" and "}" found
  // for one occurrence stay valid for later ones until they are passed.
  std::size_t nextOpen = 0, nextClose = 0;
  bool started = false;
  for (std::size_t at = stylesheet.find(selector); at != std::string::npos;
       at = stylesheet.find(selector, at + step)) {
    // An npos is kept, since no later occurrence can find a brace where an earlier one found none.
    if (!started || (nextOpen != std::string::npos && nextOpen < at)) {
      nextOpen = stylesheet.find('{', at);
    }
    if (!started || (nextClose != std::string::npos && nextClose < at)) {
      nextClose = stylesheet.find('}', at);
    }
    started = true;
    if (nextOpen != std::string::npos && nextClose != std::string::npos && nextOpen < nextClose &&
        accept(at)) {
      return at;
    }
  }
  return std::string::npos;
}

std::size_t findOwnRuleHeadReference(const std::string& stylesheet, const std::string& selector) {
  const TextSpans comments = commentSpans(stylesheet);
  return findRuleHeadReference(stylesheet, selector, 1, [&](std::size_t at) {
    return !insideSpan(comments, at) && standsAsOwnSelector(stylesheet, at, selector.size());
  });
}
