// The shortening of line-feed runs on the token page: only where edits
// touched since the last pass ended.
#include <cstring>

#include "template/token_page.h"

void TokenPage::finishLineFeeds() {
  // Notes may be added on the way: a collapse that splits a noted token notes
  // the split-off part, which is then looked at in its turn.
  for (std::size_t i = 0; i < lineFeedNotes_.size(); ++i) {
    const LineFeedNote note = lineFeedNotes_[i];
    Token* token = note.token;
    if (!token->alive || token->generation != note.generation) continue;
    if (note.wholeToken) {
      collapseRunsIn(token);
      token->lineFeedsNoted = false;
    } else if (!token->prev->dollar && token->prev != &head_ &&
               token->prev->data[token->prev->size - 1] == '\n') {
      collapseRunAt(token->prev, token->prev->size - 1);
    } else if (!token->dollar && token->data[0] == '\n') {
      collapseRunAt(token, 0);
    }
  }
  lineFeedNotes_.clear();
}

void TokenPage::collapseRunsIn(Token* token) {
  std::size_t offset = 0;
  while (offset < token->size) {
    const void* found = std::memchr(token->data + offset, '\n', token->size - offset);
    if (found == nullptr) return;
    Position after = collapseRunAt(token, static_cast<const char*>(found) - token->data);
    // A run that ends in a later token ends this token's part: the rest of
    // it, when a collapse split it off, carries a note of its own.
    if (after.token != token || !token->alive) return;
    offset = after.offset;
  }
}

TokenPage::Position TokenPage::collapseRunAt(Token* token, std::size_t offset) {
  // The whole run of line feeds through (token, offset): it may span
  // neighbouring text tokens, never a dollar token.
  Position start{token, offset};
  while (start.offset > 0 && start.token->data[start.offset - 1] == '\n') --start.offset;
  while (start.offset == 0) {
    Token* prev = start.token->prev;
    if (prev->dollar || prev == &head_ || prev->data[prev->size - 1] != '\n') break;
    start = {prev, prev->size - 1};
    while (start.offset > 0 && start.token->data[start.offset - 1] == '\n') --start.offset;
  }
  Position end{token, offset};
  std::size_t length = 0;
  for (Position at = start;;) {
    while (at.offset < at.token->size && at.token->data[at.offset] == '\n') {
      ++at.offset;
      ++length;
    }
    end = at;
    Token* next = at.token->next;
    if (at.offset < at.token->size || next->dollar || next == &tail_ || next->data[0] != '\n')
      break;
    at = {next, 0};
  }
  if (length < 3) return end;

  // Keep the first two line feeds, drop the rest.
  Position keepEnd = start;
  for (std::size_t kept = 0; kept < 2;) {
    std::size_t available = keepEnd.token->size - keepEnd.offset;
    if (available > 2 - kept) {
      keepEnd.offset += 2 - kept;
      kept = 2;
    } else {
      kept += available;
      keepEnd = {keepEnd.token->next, 0};
    }
  }
  return removeBytes(keepEnd, end);
}

TokenPage::Position TokenPage::removeBytes(Position from, Position to) {
  // Text tokens only; returns the position right after the removed bytes.
  if (from.token == to.token) {
    Token* t = from.token;
    if (from.offset == 0 && to.offset == t->size) {
      Token* next = t->next;
      unlink(t);
      freeToken(t);
      return {next, 0};
    }
    if (from.offset == 0) {
      t->data += to.offset;
      t->size -= to.offset;
      byteCount_ -= to.offset;
      return {t, 0};
    }
    if (to.offset == t->size) {
      byteCount_ -= t->size - from.offset;
      t->size = from.offset;
      return {t->next, 0};
    }
    Token* rest = splitAt(t, to.offset);
    byteCount_ -= to.offset - from.offset;
    t->size = from.offset;
    return {rest, 0};
  }
  Token* t = from.token;
  if (from.offset == 0) {
    Token* next = t->next;
    unlink(t);
    freeToken(t);
    t = next;
  } else {
    byteCount_ -= t->size - from.offset;
    t->size = from.offset;
    t = t->next;
  }
  while (t != to.token) {
    Token* next = t->next;
    unlink(t);
    freeToken(t);
    t = next;
  }
  return removeBytes({t, 0}, to);
}

void TokenPage::noteLineFeeds(Token* token, bool wholeToken) {
  if (token == &tail_ || token == &head_) return;
  if (wholeToken) {
    if (token->lineFeedsNoted) return;
    token->lineFeedsNoted = true;
  }
  lineFeedNotes_.push_back({token, token->generation, wholeToken});
}
