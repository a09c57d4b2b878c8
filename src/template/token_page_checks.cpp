// The invariant checks of the token page (token_page.h): over the whole page,
// and around the joins of one edit, at a cost that does not grow with the
// page.
#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    // The whole text is searched only in a whole-page check; around a join
    // its ends are what an edit could have changed.
    if (whole) {
      require(std::memchr(token->data, syntax::kDollar, token->size) == nullptr,
              "a text token holds a \"$\"");
    } else {
      require(token->data[0] != syntax::kDollar && token->data[token->size - 1] != syntax::kDollar,
              "a text token holds a \"$\"");
    }
    return;
  }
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
  for (const Token* t = &head_; t != &tail_; t = t->next) {
    checkToken(t, true);
    if (t == &head_) continue;
    bytes += t->size;
    ++tokens;
  }
  require(bytes == byteCount_, "the byte count differs from the tokens' bytes");
  require(tokens == liveTokens_, "the count of live tokens differs from the list");
}
