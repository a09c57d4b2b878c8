// The invariant checks of the token page (token_page.h): over the whole page,
// and around the joins of one edit, at a cost that does not grow with the
// page.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "page_syntax.h"
#include "template/token_page.h"

namespace {

[[noreturn]] void invariantBroken(const char* what) {
  std::fprintf(stderr, "token page invariant broken: %s\n", what);
  std::abort();
}

void require(bool holds, const char* what) {
  if (!holds) invariantBroken(what);
}

using syntax::optionStartAt;

// How far around a join an edit can reach: the marker context of the first
// dollar token on each side, and the tokens a split or a collapse leaves.
constexpr int kTokensAroundJoin = 6;

}  // namespace

void TokenPage::checkToken(const Token* token, bool whole) const {
  require(token->alive, "a token of the list is freed");
  require(token->next->prev == token, "broken links");
  require(token->label < token->next->label, "labels do not increase along the list");
  if (token == &head_) return;
  require(token->prev->next == token, "broken links");
  require(token->size > 0, "an empty token");
  if (!token->dollar) {
    require(!token->option || trackOptions_, "an option token on a page that tracks none");
    require(!token->optionsPending || trackOptions_, "a pending token on a page that tracks none");
    require(pending_.count(const_cast<Token*>(token)) == (token->optionsPending ? 1u : 0u),
            "a pending token is not in the set of them, or another token is");
    if (token->option) {
      require(optionStartAt(token->data, token->size), "an option token lacks its option start");
      require(options_.count(const_cast<Token*>(token)) == (token->optionSettled ? 0u : 1u),
              "an option token is in the set when settled, or not when unsettled");
      Position lineStart;
      require(!token->optionSettled || !beginsLine(const_cast<Token*>(token), lineStart) ||
                  !listed(token, {const_cast<Token*>(&tail_), 0}),
              "a settled option token begins a line that the filter drops");
    }
    // The whole text is searched only in a whole-page check; around a join
    // its ends are what an edit could have changed, and the option start
    // that a join may make lies within its length of them.
    if (whole) {
      require(std::memchr(token->data, syntax::kDollar, token->size) == nullptr,
              "a text token holds a \"$\"");
    } else {
      require(token->data[0] != syntax::kDollar && token->data[token->size - 1] != syntax::kDollar,
              "a text token holds a \"$\"");
    }
    return;
  }
  require(!token->option && !token->optionsPending, "a dollar token counts as text");
  require(token->data[0] == syntax::kDollar, "a dollar token does not begin with \"$\"");
  for (std::size_t i = 1; i < token->size; ++i) {
    require(syntax::isNameCharacter(token->data[i]), "a dollar token's run holds another byte");
  }
  const Token* next = token->next;
  require(next == &tail_ || next->dollar || !syntax::isNameCharacter(next->data[0]),
          "a name character follows a dollar token");
  require(token->filed, "a dollar token is not filed");
  require(token->presetContext < 0, "a filed token keeps its preset context");
  require(token->inMarkerContext == inMarkerContext(token),
          "a dollar token is filed with a stale marker context");
  require(index_.holds(token, whole), "the index does not hold a dollar token as filed");
}

void TokenPage::checkAroundJoin(const Token* afterJoin) const {
  const Token* t = afterJoin;
  for (int i = 0; i < kTokensAroundJoin && t != &head_; ++i) t = t->prev;
  for (int i = 0; i < 2 * kTokensAroundJoin && t != &tail_; ++i, t = t->next) {
    checkToken(t, false);
  }
}

void TokenPage::checkInvariants() const {
  std::size_t bytes = 0;
  std::size_t tokens = 0;
  std::size_t dollars = 0;
  for (const Token* t = &head_; t != &tail_; t = t->next) {
    checkToken(t, true);
    if (t == &head_) continue;
    bytes += t->size;
    ++tokens;
    dollars += t->dollar ? 1 : 0;
  }
  require(bytes == byteCount_, "the byte count differs from the tokens' bytes");
  require(dollars == dollarTokens_, "the count of dollar tokens differs from the list");
  if (!trackOptions_) return;
  // Every option start of the page, also one across tokens, begins an option
  // token, lies in a pending token or is quiet: the element it begins is no
  // listed value's, read as the filter reads it, up to its line feed. The
  // page is searched as one text: an option start holds no "$" and no name
  // character, so none reaches into a dollar token.
  std::size_t options = 0;
  std::size_t settled = 0;
  std::size_t pending = 0;
  std::string all;
  all.reserve(byteCount_);
  std::vector<std::pair<std::size_t, const Token*>> starts;
  for (const Token* t = head_.next; t != &tail_; t = t->next) {
    starts.emplace_back(all.size(), t);
    all.append(t->data, t->size);
    options += t->option && !t->optionSettled ? 1 : 0;
    settled += t->option && t->optionSettled ? 1 : 0;
    pending += t->optionsPending ? 1 : 0;
  }
  for (std::size_t at = all.find('<'); at != std::string::npos; at = all.find('<', at + 1)) {
    if (!optionStartAt(all.data() + at, all.size() - at)) continue;
    auto token = std::lower_bound(
        starts.begin(), starts.end(), at,
        [](const std::pair<std::size_t, const Token*>& s, std::size_t a) { return s.first < a; });
    if (token != starts.end() && token->first == at && token->second->option) continue;
    // The token that holds the start's first byte.
    if (token == starts.end() || token->first > at) --token;
    if (token->second->optionsPending &&
        at + syntax::kOptionStart.size() <= token->first + token->second->size) {
      continue;
    }
    std::string_view element(all.data() + at, all.size() - at);
    element = element.substr(0, std::min(element.find('\n'), optionReach_));
    require(!optionValues_->matchesAny(element),
            "an option start that begins no option token and is not quiet");
  }
  require(options == options_.size(), "the set of unsettled option tokens differs from the list");
  require(settled == settledOptions_, "the count of settled option tokens differs from the list");
  require(pending == pending_.size(), "the set of pending tokens differs from the list");
  require(tokens == liveTokens_, "the count of live tokens differs from the list");
}
