// The token page's list and its edits: tokenising text, the one edit
// primitive and the joins it restores. The order labels, the line feeds, the
// option filter and the invariant checks have files of their own
// (token_page_*.cpp).
#include "template/token_page.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

#include "page_syntax.h"

namespace {

constexpr std::size_t kOpenSize = syntax::kMarkerOpen.size();    // before the "$"
constexpr std::size_t kCloseSize = syntax::kMarkerClose.size();  // after the run

// A table of the name characters, for the walks along runs.
struct NameCharacters {
  bool is[256] = {};
  constexpr NameCharacters() {
    for (int c = 0; c < 256; ++c) is[c] = syntax::isNameCharacter(static_cast<char>(c));
  }
};
constexpr NameCharacters kNameCharacterTable;

bool isNameCharacter(char c) {
  return kNameCharacterTable.is[static_cast<unsigned char>(c)];
}

using syntax::optionStartAt;

constexpr std::size_t kOptionStartSize = syntax::kOptionStart.size();

// The first option start in [at, end), or end.
const char* nextOptionStart(const char* at, const char* end) {
  for (;;) {
    at = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)));
    if (at == nullptr) return end;
    // Most option starts are written in small letters.
    if (end - at >= static_cast<std::ptrdiff_t>(kOptionStartSize) &&
        std::memcmp(at, syntax::kOptionStart.data(), kOptionStartSize) == 0) {
      return at;
    }
    if (optionStartAt(at, static_cast<std::size_t>(end - at))) return at;
    ++at;
  }
}

// Whether the option start at `at`, in a text that ends at `end`, is quiet:
// bytes from it that no edit can change tell already that it begins the
// element of no listed value, whatever follows them. Edits change a text's
// bytes only at its "$" and the five bytes before one (a marker's), at line
// feeds (a block's last kept line loses the one that ends it) and beyond its
// ends, where a "$" may follow: the bytes that stay reach to the first line
// feed, or to five bytes before the first "$" or the end, and no further
// than the longest element. A quiet start needs no token of its own: the
// filter never drops a line for it, and no edit changes that.
bool quietOptionStart(const char* at, const char* end, const OptionValues& optionValues) {
  const std::size_t reach = optionValues.longestElement() + kOpenSize;
  const char* limit = static_cast<std::size_t>(end - at) > reach ? at + reach : end;
  // The option start itself holds no "$" and no line feed. The five bytes
  // before a "$" that a marker takes hold no line feed either.
  const char* stop = at + kOptionStartSize;
  while (stop < limit && *stop != syntax::kDollar && *stop != '\n') ++stop;
  if (stop == limit || *stop == syntax::kDollar) {
    if (stop - at < static_cast<std::ptrdiff_t>(kOptionStartSize + kOpenSize)) return false;
    stop -= kOpenSize;
  }
  bool matches;
  return optionValues.decide(std::string_view(at, static_cast<std::size_t>(stop - at)), matches) &&
         !matches;
}

// Files `count` tokens that `wanted` picks from `first` on, which stand
// together in page order, into `set`: each goes in right after the one
// before, where the set is searched only once.
template <typename Wanted>
void fileInOrder(std::set<Token*, TokenOrder>& set, Token* first, std::size_t count,
                 Wanted wanted) {
  if (count == 0) return;
  auto at = set.lower_bound(first->label);
  for (Token* t = first; count > 0; t = t->next) {
    if (wanted(t)) {
      at = std::next(set.insert(at, t));
      --count;
    }
  }
}

}  // namespace

// Whether the text alone decides that the dollar piece `at` stands in marker
// context. The five bytes before its "$" and the four after its run are the
// text pieces beside it; where such a piece is too short, the bytes further
// out are a dollar piece (no context) or, at an end of the text, the page's.
// Taking name characters from the front of the first piece, as the token
// before the text may, never changes the answer: the context bytes hold none.
static void presetMarkerContexts(PreparedText& prepared) {
  std::vector<PreparedText::Piece>& pieces = prepared.pieces;
  const char* data = prepared.bytes.data();
  for (std::size_t at = 0; at < pieces.size(); ++at) {
    if (!pieces[at].dollar) continue;
    int before = -1, after = -1;
    if (at > 0) {
      const PreparedText::Piece& piece = pieces[at - 1];
      if (piece.dollar) {
        before = 0;
      } else if (piece.size >= kOpenSize) {
        before = std::memcmp(data + piece.offset + piece.size - kOpenSize,
                             syntax::kMarkerOpen.data(), kOpenSize) == 0;
      } else if (at > 1) {
        before = 0;
      }
    }
    if (at + 1 < pieces.size()) {
      const PreparedText::Piece& piece = pieces[at + 1];
      if (piece.dollar) {
        after = 0;
      } else if (piece.size >= kCloseSize) {
        after = std::memcmp(data + piece.offset, syntax::kMarkerClose.data(), kCloseSize) == 0;
      } else if (at + 2 < pieces.size()) {
        after = 0;
      }
    }
    if (before == 0 || after == 0) {
      pieces[at].markerContext = 0;
    } else if (before == 1 && after == 1) {
      pieces[at].markerContext = 1;
    }
  }
}

PreparedText prepareText(std::string_view bytes, const OptionValues* optionValues,
                         bool cutOptionStarts) {
  PreparedText prepared{bytes, {}};
  const char* data = bytes.data();
  const char* end = data + bytes.size();
  // Each of the three searches below goes over the text once: what it found
  // is kept until the pieces have passed it, and only then is it searched
  // for again, from there on. Searching again at every piece would go over
  // the stretch up to the next find once per piece in it: a long select list
  // with few "$" has an option start in every line.
  auto dollarFrom = [&](const char* from) -> const char* {
    const void* found = std::memchr(from, syntax::kDollar, static_cast<std::size_t>(end - from));
    return found == nullptr ? end : static_cast<const char*>(found);
  };
  auto runFrom = [&](const char* from) -> const char* {
    const std::size_t found = bytes.find("\n\n\n", static_cast<std::size_t>(from - data));
    return found == std::string_view::npos ? end : data + found;
  };
  // The next option start that is not quiet. An option start holds no "$"
  // and no name character, so one found beyond the next "$" is still the
  // next after it, and still whole.
  auto optionFrom = [&](const char* from) -> const char* {
    if (optionValues == nullptr) return end;
    for (;;) {
      const char* found = nextOptionStart(from, end);
      if (found == end || !quietOptionStart(found, end, *optionValues)) return found;
      from = found + 1;
    }
  };
  const char* dollar = dollarFrom(data);
  const char* option = optionFrom(data);
  const char* run = runFrom(data);
  for (const char* at = data; at < end;) {
    const char* stop;
    if (at == dollar) {
      stop = at + 1;
      while (stop < end && isNameCharacter(*stop)) ++stop;
      prepared.pieces.push_back(
          {std::size_t(at - data), std::size_t(stop - at), true, false, false, false, -1});
      dollar = dollarFrom(stop);
    } else if (cutOptionStarts) {
      // A piece also ends where an option start that is not quiet begins:
      // it starts a piece of its own. An option start holds no line feed, so
      // no run of them spans the cut.
      const bool startsOption = at == option;
      if (startsOption) option = optionFrom(at + 1);
      stop = std::min(dollar, option);
      prepared.pieces.push_back({std::size_t(at - data), std::size_t(stop - at), false, run < stop,
                                 startsOption, false, -1});
    } else {
      // The first option start that is not quiet makes the piece pending;
      // the rest of it is searched when the piece is cut.
      stop = dollar;
      const bool pending = option < stop;
      if (pending) option = optionFrom(stop);
      prepared.pieces.push_back(
          {std::size_t(at - data), std::size_t(stop - at), false, run < stop, false, pending, -1});
    }
    if (!prepared.pieces.back().dollar) {
      // The next run after this piece; a run never spans a "$".
      while (run < stop) {
        const char* after = run;
        while (after < end && *after == '\n') ++after;
        run = runFrom(after);
      }
    }
    at = stop;
  }
  presetMarkerContexts(prepared);
  return prepared;
}

TokenPage::TokenPage(std::string text, TokenIndex& index, const OptionValues* optionValues)
    : index_(index), optionValues_(optionValues), trackOptions_(optionValues != nullptr) {
  if (optionValues != nullptr) optionReach_ = optionValues->longestElement();
  head_.alive = tail_.alive = true;
  head_.label = 0;
  tail_.label = kTailLabel;
  head_.next = &tail_;
  tail_.prev = &head_;
  lineFeedNotes_.reserve(256);
  std::vector<Token*> newDollars;
  insertTokens(&head_, prepareText(keep(std::move(text)), optionValues_, false), newDollars);
  for (Token* dollarToken : newDollars) fileToken(dollarToken);
}

static_assert(std::is_trivially_destructible<Token>::value, "tokens are dropped with their chunk");

TokenPage::~TokenPage() {
  // Tokens hold nothing to release: only their memory goes.
  for (Token* chunk : chunks_) ::operator delete(chunk);
}

std::string TokenPage::text() const {
  // Appended, not copied over a cleared string: a page of tens of megabytes
  // is then written once.
  std::string bytes;
  bytes.reserve(byteCount_);
  for (const Token* t = head_.next; t != &tail_; t = t->next) bytes.append(t->data, t->size);
  return bytes;
}

std::string_view TokenPage::keep(std::string bytes) {
  kept_.push_back(std::make_unique<std::string>(std::move(bytes)));
  return *kept_.back();
}

// --- Tokens and the list ---

Token* TokenPage::newToken() {
  Token* token;
  if (!freeTokens_.empty()) {
    token = freeTokens_.back();
    freeTokens_.pop_back();
    const uint32_t generation = token->generation + 1;
    const uint32_t slot = token->slot;
    *token = Token();
    token->generation = generation;
    token->slot = slot;
  } else {
    if (chunks_.empty() || usedInChunk_ == kChunkTokens) {
      chunks_.push_back(static_cast<Token*>(::operator new(sizeof(Token) * kChunkTokens)));
      usedInChunk_ = 0;
    }
    token = new (chunks_.back() + usedInChunk_) Token();
    token->slot = static_cast<uint32_t>((chunks_.size() - 1) * kChunkTokens + usedInChunk_++);
  }
  token->alive = true;
  ++liveTokens_;
  return token;
}

void TokenPage::freeToken(Token* token) {
  // Freed right after it is unlinked, before any label changes: the set of
  // option tokens still finds it by its label.
  if (token->option && !token->optionSettled) options_.erase(token);
  if (token->optionsPending) pending_.erase(token);
  if (token->dollar) --dollarTokens_;
  token->alive = false;
  --liveTokens_;
  // The links stay as they were: a walk that holds this token can still reach
  // the live token after it.
  freedSinceRelease_.push_back(token);
}

void TokenPage::releaseFreedTokens() {
  freeTokens_.insert(freeTokens_.end(), freedSinceRelease_.begin(), freedSinceRelease_.end());
  freedSinceRelease_.clear();
}

void TokenPage::linkAfter(Token* where, Token* token) {
  token->prev = where;
  token->next = where->next;
  where->next->prev = token;
  where->next = token;
  byteCount_ += token->byteCount();
}

void TokenPage::unlink(Token* token) {
  token->prev->next = token->next;
  token->next->prev = token->prev;
  byteCount_ -= token->byteCount();
}

Token* TokenPage::newText(const char* data, std::size_t size) {
  Token* token = newToken();
  token->data = data;
  token->size = size;
  return token;
}

Token* TokenPage::splitAt(Token* token, std::size_t offset) {
  if (offset == 0) return token;
  if (offset == token->size) return token->next;
  Token* rest = newText(token->data + offset, token->size - offset);
  token->size = offset;
  byteCount_ -= rest->size;
  linkAfter(token, rest);
  assignLabels(rest, rest);
  // A run of line feeds noted in the whole token may now lie in either part,
  // and so may the option starts of a pending one.
  if (token->lineFeedsNoted) noteLineFeeds(rest, true);
  if (token->optionsPending) {
    rest->optionsPending = true;
    pending_.insert(pending_.upper_bound(token->label), rest);
  }
  return rest;
}

TokenPage::Position TokenPage::markerStart(Token* dollarToken) const {
  std::size_t need = kOpenSize;
  Token* t = dollarToken->prev;
  while (t->size < need) {
    need -= t->size;
    t = t->prev;
  }
  return {t, t->size - need};
}

TokenPage::Position TokenPage::markerEnd(Token* dollarToken) const {
  std::size_t need = kCloseSize;
  Token* t = dollarToken->next;
  while (t->size < need) {
    need -= t->size;
    t = t->next;
  }
  return {t, need};
}

TokenPage::Position TokenPage::normalised(Position at) {
  while (at.offset == at.token->byteCount() && at.token->next != nullptr) {
    at = {at.token->next, 0};
  }
  return at;
}

bool TokenPage::inMarkerContext(const Token* dollarToken) const {
  // The five bytes before the "$" and the four after the run are text: they
  // hold no "$".
  char before[kOpenSize];
  std::size_t have = 0;
  for (const Token* t = dollarToken->prev; have < kOpenSize; t = t->prev) {
    if (t->dollar || t == &head_) return false;
    for (std::size_t i = t->size; i > 0 && have < kOpenSize; --i) {
      before[kOpenSize - 1 - have++] = t->data[i - 1];
    }
  }
  if (std::memcmp(before, syntax::kMarkerOpen.data(), kOpenSize) != 0) return false;
  char after[kCloseSize];
  have = 0;
  for (const Token* t = dollarToken->next; have < kCloseSize; t = t->next) {
    if (t->dollar || t == &tail_) return false;
    for (std::size_t i = 0; i < t->size && have < kCloseSize; ++i) after[have++] = t->data[i];
  }
  return std::memcmp(after, syntax::kMarkerClose.data(), kCloseSize) == 0;
}

void TokenPage::fileToken(Token* dollarToken) {
  dollarToken->inMarkerContext = dollarToken->presetContext >= 0 ? dollarToken->presetContext == 1
                                                                 : inMarkerContext(dollarToken);
  dollarToken->presetContext = -1;
  index_.file(dollarToken, dollarToken->inMarkerContext);
  dollarToken->filed = true;
}

void TokenPage::unfileToken(Token* dollarToken) {
  if (!dollarToken->filed) return;
  index_.unfile(dollarToken);
  dollarToken->filed = false;
}

// --- Edits ---

Token* TokenPage::insertTokens(Token* where, const PreparedText& text,
                               std::vector<Token*>& newDollars) {
  Token* last = where;
  std::size_t options = 0;
  std::size_t pending = 0;
  for (const PreparedText::Piece& piece : text.pieces) {
    Token* token = newText(text.bytes.data() + piece.offset, piece.size);
    token->dollar = piece.dollar;
    token->presetContext = piece.markerContext;
    token->option = piece.option && trackOptions_;
    token->optionsPending = piece.pending && trackOptions_;
    if (token->option) ++options;
    if (token->optionsPending) ++pending;
    if (piece.dollar) {
      newDollars.push_back(token);
      ++dollarTokens_;
    }
    linkAfter(last, token);
    last = token;
    if (piece.lineFeedRun) noteLineFeeds(token, true);
  }
  if (last == where) return last;
  assignLabels(where->next, last);
  // Filed once the new tokens have their labels.
  fileInOrder(options_, where->next, options, [](const Token* t) { return t->option; });
  fileInOrder(pending_, where->next, pending, [](const Token* t) { return t->optionsPending; });
  return last;
}

void TokenPage::absorbFollowingNameCharacters(Token* dollarToken, std::vector<Token*>& refile) {
  Token* t = dollarToken->next;
  if (t->dollar || t == &tail_ || !isNameCharacter(t->data[0])) return;
  // The run is about to change: the index must let go of it under the old one.
  unfileToken(dollarToken);
  refile.push_back(dollarToken);
  std::string grown(dollarToken->data, dollarToken->size);
  while (!t->dollar && t != &tail_) {
    std::size_t taken = 0;
    while (taken < t->size && isNameCharacter(t->data[taken])) ++taken;
    if (taken == 0) break;
    grown.append(t->data, taken);
    byteCount_ += taken;
    if (taken < t->size) {
      t->data += taken;
      t->size -= taken;
      byteCount_ -= taken;
      break;
    }
    Token* next = t->next;
    unlink(t);
    freeToken(t);
    t = next;
  }
  dollarToken->size = grown.size();
  dollarToken->data = keep(std::move(grown)).data();
}

void TokenPage::collectNearJoin(Token* afterJoin, std::vector<Token*>& refile) const {
  // A dollar token's marker context is the four bytes after its run and the
  // five before its "$": only the first dollar token on each side of the join
  // can see the join, and only when it is that close. A long run counts from
  // its end.
  std::size_t bytes = 0;
  for (Token* t = afterJoin->prev; t != &head_ && bytes < kCloseSize; t = t->prev) {
    if (t->dollar) {
      refile.push_back(t);
      break;
    }
    bytes += t->size;
  }
  bytes = 0;
  for (Token* t = afterJoin; t != &tail_ && bytes < kOpenSize; t = t->next) {
    if (t->dollar) {
      refile.push_back(t);
      break;
    }
    bytes += t->size;
  }
}

void TokenPage::replaceTokens(Token* first, Token* last, const PreparedText& replacement) {
  Token* before = first->prev;
  Token* after = last->next;
  for (Token* t = first;;) {
    Token* next = t->next;
    if (t->dollar) unfileToken(t);
    unlink(t);
    freeToken(t);
    if (t == last) break;
    t = next;
  }

  std::vector<Token*> newDollars;
  insertTokens(before, replacement, newDollars);
  std::vector<Token*> refile;
  if (before->dollar) absorbFollowingNameCharacters(before, refile);
  if (!newDollars.empty()) absorbFollowingNameCharacters(newDollars.back(), refile);
  // Absorbing may have taken the whole token after the edit; freed tokens
  // keep their links, so the walk ends at the first live one.
  while (!after->alive) after = after->next;

  collectNearJoin(before->next, refile);
  collectNearJoin(after, refile);
  refile.insert(refile.end(), newDollars.begin(), newDollars.end());
  for (Token* dollarToken : refile) {
    // A token near a join whose run and context stayed needs no new filing.
    if (dollarToken->filed && inMarkerContext(dollarToken) == dollarToken->inMarkerContext) {
      continue;
    }
    unfileToken(dollarToken);
    fileToken(dollarToken);
  }
  noteLineFeeds(before->next, false);
  noteLineFeeds(after, false);
  // A join may make an option start; cutting it out may free the tokens on
  // either side, which lead on to the live ones.
  Token* afterFirstJoin = before->next;
  if (trackOptions_) {
    restoreOptionStart(afterFirstJoin);
    while (!after->alive) after = after->next;
    restoreOptionStart(after);
    while (!after->alive) after = after->next;
    while (!afterFirstJoin->alive) afterFirstJoin = afterFirstJoin->next;
    unsettleNear(afterFirstJoin);
    unsettleNear(after);
  }
#ifdef VARNOK_CHECK_INVARIANTS
  checkAroundJoin(afterFirstJoin);
  checkAroundJoin(after);
#endif
}

void TokenPage::replaceDollarForm(Token* dollarToken, std::size_t nameLength,
                                  const PreparedText& replacement) {
  if (dollarToken->size > nameLength + 1) {
    // The rest of the run stays in the page, as text until the joins are
    // restored.
    unfileToken(dollarToken);
    Token* restToken =
        newText(dollarToken->data + nameLength + 1, dollarToken->size - nameLength - 1);
    dollarToken->size = nameLength + 1;
    byteCount_ -= restToken->size;
    linkAfter(dollarToken, restToken);
    assignLabels(restToken, restToken);
  }
  replaceTokens(dollarToken, dollarToken, replacement);
}

void TokenPage::replaceMarker(Token* dollarToken, const PreparedText& replacement) {
  replaceMarkedStretch(dollarToken, dollarToken, replacement);
}

void TokenPage::replaceMarkedStretch(Token* first, Token* last, const PreparedText& replacement) {
  Position end = markerEnd(last);
  Token* afterLast = splitAt(end.token, end.offset);
  Position start = markerStart(first);
  Token* firstToken = splitAt(start.token, start.offset);
  replaceTokens(firstToken, afterLast->prev, replacement);
}

void TokenPage::cutPendingOptionStarts(Token* first, Token* last) {
  for (auto at = pending_.upper_bound(first->label);
       at != pending_.end() && (*at)->label < last->label;) {
    Token* t = *at;
    at = pending_.erase(at);
    t->optionsPending = false;
    dropListedInnerLines(t);
    // The option tokens cut from it stand together in the set, in order.
    auto into = options_.lower_bound(t->label);
    // Its end stands for the end of a text: an option start whose bytes
    // reach it is not quiet.
    for (std::size_t from = 0;;) {
      const char* end = t->data + t->size;
      const char* found = nextOptionStart(t->data + from, end);
      if (found == end) break;
      if (quietOptionStart(found, end, *optionValues_)) {
        from = static_cast<std::size_t>(found - t->data) + 1;
        continue;
      }
      t = splitAt(t, static_cast<std::size_t>(found - t->data));
      t->option = true;
      into = std::next(options_.insert(into, t));
      from = 1;
    }
  }
}

bool TokenPage::markersAdjacent(Token* first, Token* last) const {
  Position a = normalised(markerEnd(first));
  Position b = normalised(markerStart(last));
  return a.token == b.token && a.offset == b.offset;
}
