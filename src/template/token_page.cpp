// The token page's list and its edits: tokenising text, the one edit
// primitive and the joins it restores. The cutting of text into pieces, the
// order labels, the line feeds, the option filter and the invariant checks
// have files of their own (token_page_*.cpp).
#include "template/token_page.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

#include "page_syntax.h"
#include "template/token_page_text.h"

namespace {

constexpr std::size_t kOpenSize = syntax::kMarkerOpen.size();    // before the "$"
constexpr std::size_t kCloseSize = syntax::kMarkerClose.size();  // after the run
constexpr char kOpenLast = syntax::kMarkerOpen.back();
constexpr char kCloseFirst = syntax::kMarkerClose.front();

using token_text::isNameCharacter;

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

TokenPage::TokenPage(std::string_view text, TokenIndex& index, const OptionValues* optionValues)
    : index_(index), optionValues_(optionValues), trackOptions_(optionValues != nullptr) {
  if (optionValues != nullptr) optionReach_ = optionValues->longestElement();
  head_.alive = tail_.alive = true;
  head_.label = 0;
  tail_.label = kTailLabel;
  head_.next = &tail_;
  tail_.prev = &head_;
  lineFeedNotes_.reserve(256);
  tokenise(text);
}

void TokenPage::tokenise(std::string_view text) {
  // As insertTokens puts in the text prepared without cutting its option
  // starts, but in one walk: no pieces are kept on the way.
  Token* last = &head_;
  std::size_t pending = 0;
  // The page is new: every token is taken from fresh chunk memory.
  Token* chunk = nullptr;
  auto freshToken = [&]() {
    if (chunk == nullptr || usedInChunk_ == kChunkTokens) {
      chunks_.push_back(static_cast<Token*>(::operator new(sizeof(Token) * kChunkTokens)));
      chunk = chunks_.back();
      usedInChunk_ = 0;
    }
    Token* token = new (chunk + usedInChunk_) Token();
    token->slot = static_cast<uint32_t>((chunks_.size() - 1) * kChunkTokens + usedInChunk_++);
    token->alive = true;
    ++liveTokens_;
    return token;
  };
  token_text::forEachPiece(text, optionValues_, false, [&](const PreparedText::Piece& piece) {
    Token* token = freshToken();
    token->data = text.data() + piece.offset;
    token->size = piece.size;
    token->dollar = piece.dollar;
    token->optionsPending = piece.pending;
    if (piece.pending) ++pending;
    if (piece.dollar) ++dollarTokens_;
    linkAfter(last, token);
    last = token;
    if (piece.lineFeedRun) noteLineFeeds(token, true);
  });
  if (last == &head_) return;
  assignLabels(head_.next, last);
  fileInOrder(pending_, head_.next, pending, [](const Token* t) { return t->optionsPending; });
  index_.slotsBelow(slotCount());
  for (Token* t = head_.next; t != &tail_; t = t->next) {
    if (t->dollar) fileToken(t);
  }
}

static_assert(std::is_trivially_destructible<Token>::value, "tokens are dropped with their chunk");

TokenPage::~TokenPage() {
  // Tokens hold nothing to release: only their memory goes.
  for (Token* chunk : chunks_) ::operator delete(chunk);
}

std::string TokenPage::text() const {
  std::string bytes;
  textInto(bytes);
  return bytes;
}

void TokenPage::textInto(std::string& bytes) const {
  // Appended, not copied over a cleared string: a page of tens of megabytes
  // is then written once.
  bytes.clear();
  bytes.reserve(byteCount_);
  for (const Token* t = head_.next; t != &tail_; t = t->next) bytes.append(t->data, t->size);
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
  if (token->option && token->optionSettled) --settledOptions_;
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
  // hold no "$". Most dollar tokens have no blank right beside them.
  const Token* prev = dollarToken->prev;
  const Token* next = dollarToken->next;
  if (prev == &head_ || prev->dollar || prev->data[prev->size - 1] != kOpenLast || next == &tail_ ||
      next->dollar || next->data[0] != kCloseFirst) {
    return false;
  }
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
  dollarToken->filing = ++filings_;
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

void TokenPage::restoreOptionStart(Token* afterJoin) {
  const Token* lastBefore = afterJoin->prev;
  if (lastBefore == &head_ || lastBefore->dollar || afterJoin == &tail_ || afterJoin->dollar ||
      !token_text::kJoinBytes
           .before[static_cast<unsigned char>(lastBefore->data[lastBefore->size - 1])] ||
      !token_text::kJoinBytes.after[static_cast<unsigned char>(afterJoin->data[0])]) {
    return;
  }
  restoreOptionStartAcross(afterJoin);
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
  settleJoins(before->next, after);
}

void TokenPage::settleJoins(Token* afterFirstJoin, Token* afterSecondJoin) {
  if (trackOptions_) {
    restoreOptionStart(afterFirstJoin);
    while (!afterSecondJoin->alive) afterSecondJoin = afterSecondJoin->next;
    restoreOptionStart(afterSecondJoin);
    while (!afterSecondJoin->alive) afterSecondJoin = afterSecondJoin->next;
    while (!afterFirstJoin->alive) afterFirstJoin = afterFirstJoin->next;
    unsettleNear(afterFirstJoin);
    unsettleNear(afterSecondJoin);
  }
#ifdef VARNOK_CHECK_INVARIANTS
  checkAroundJoin(afterFirstJoin);
  checkAroundJoin(afterSecondJoin);
#endif
}

bool TokenPage::replaceDollarTokenInPlace(Token* dollarToken, const PreparedText& replacement) {
  // The dollar token becomes a text token of the replacement's bytes where
  // no join can change anything but the option starts near it: the
  // replacement is one text piece that needs no option token and neither
  // begins nor ends with a line feed, so no run of them reaches across a
  // join; and on both sides stand text tokens at least as long as the marker
  // context of a dollar token beyond them reaches, so no dollar token takes
  // name characters from the replacement or sees the joins.
  if (!replacement.plain) return false;
  const PreparedText::Piece& piece = replacement.pieces.front();
  const char* bytes = replacement.bytes.data() + piece.offset;
  const Token* before = dollarToken->prev;
  const Token* after = dollarToken->next;
  if (before != &head_ && (before->dollar || before->size < kCloseSize)) return false;
  if (after != &tail_ && (after->dollar || after->size < kOpenSize)) return false;
  unfileToken(dollarToken);
  dollarToken->dollar = false;
  dollarToken->inMarkerContext = false;
  --dollarTokens_;
  byteCount_ = byteCount_ - dollarToken->size + piece.size;
  dollarToken->data = bytes;
  dollarToken->size = piece.size;
  if (piece.lineFeedRun) noteLineFeeds(dollarToken, true);
  settleJoins(dollarToken, dollarToken->next);
  return true;
}

void TokenPage::replaceDollarForm(Token* dollarToken, std::size_t nameLength,
                                  const PreparedText& replacement) {
  if (dollarToken->size == nameLength + 1 && replaceDollarTokenInPlace(dollarToken, replacement)) {
    return;
  }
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
      const char* found = token_text::nextOptionStart(t->data + from, end);
      if (found == end) break;
      if (token_text::quietOptionStart(found, end, *optionValues_)) {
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
