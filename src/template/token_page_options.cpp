// The option starts of the token page and the option filter of kept blocks,
// in place: a kept block's lines are judged by the option starts in it, so
// filtering costs what the block holds of them and the lines it drops, not
// the block's bytes.
#include <cstring>
#include <string>
#include <vector>

#include "page_syntax.h"
#include "template/token_page.h"

namespace {

constexpr std::size_t kOptionStartSize = syntax::kOptionStart.size();

}  // namespace

bool TokenPage::samePlace(Position a, Position b) {
  a = normalised(a);
  b = normalised(b);
  return a.token == b.token && a.offset == b.offset;
}

void TokenPage::restoreOptionStartAcross(Token* afterJoin) {
  // An option start that the join made begins fewer than its length before
  // the join, with its only "<", in the text tokens there, and ends after
  // it. Most joins have no "<" that close before them and cost no more.
  constexpr std::size_t kReach = kOptionStartSize - 1;
  {
    std::size_t seen = 0;
    bool open = false;
    for (const Token* t = afterJoin->prev; !open && seen < kReach && t != &head_ && !t->dollar;
         t = t->prev) {
      const std::size_t take = t->size < kReach - seen ? t->size : kReach - seen;
      // A "<" whose next byte, in the same token, is no "o" starts none.
      for (std::size_t i = t->size - take; i < t->size && !open; ++i) {
        open = t->data[i] == '<' &&
               (i + 1 == t->size || syntax::foldedOptionByte(t->data[i + 1]) == 'o');
      }
      seen += take;
    }
    if (!open) return;
  }
  char bytes[2 * kReach];
  Position places[kReach];
  std::size_t left = 0;
  std::size_t farthestOpen = 0;  // 1 + how far before the join the farthest "<" is
  for (Token* t = afterJoin->prev; left < kReach && t != &head_ && !t->dollar; t = t->prev) {
    for (std::size_t i = t->size; i > 0 && left < kReach; --i) {
      places[left] = {t, i - 1};
      const char c = t->data[i - 1];
      bytes[kReach - 1 - left++] = c;
      if (c == '<') farthestOpen = left;
    }
  }
  if (farthestOpen == 0) return;
  std::size_t right = 0;
  for (Token* t = afterJoin; right < kReach && t != &tail_ && !t->dollar; t = t->next) {
    for (std::size_t i = 0; i < t->size && right < kReach; ++i)
      bytes[kReach + right++] = t->data[i];
  }
  // bytes[kReach - left, kReach + right) are the bytes around the join.
  for (std::size_t back = farthestOpen; back > 0; --back) {
    const char* at = bytes + kReach - back;
    if (*at != '<' || back + right < kOptionStartSize) continue;
    if (!syntax::optionStartAt(at, kOptionStartSize)) continue;
    // Cut it out of the tokens it spans and put it in as a token of its own;
    // it holds no line feed, so no run of them is split.
    const Position start = places[back - 1];
    Token* first = splitAt(start.token, start.offset);
    Token* before = first->prev;
    std::size_t need = kOptionStartSize;
    for (Token* t = first; need > 0;) {
      if (t->size <= need) {
        need -= t->size;
        Token* next = t->next;
        unlink(t);
        freeToken(t);
        t = next;
      } else {
        t->data += need;
        t->size -= need;
        byteCount_ -= need;
        need = 0;
      }
    }
    Token* option = newText(keep(std::string(at, kOptionStartSize)).data(), kOptionStartSize);
    option->option = true;
    linkAfter(before, option);
    assignLabels(option, option);
    options_.insert(option);
    return;  // an option start has one "<": no second one spans the join
  }
}

bool TokenPage::beginsLine(Token* option, Position& lineStart) const {
  // Back over spaces and tabs to a line feed. The first line of a block,
  // which starts after the block's begin marker, is looked at by itself.
  Token* t = option;
  std::size_t i = 0;
  for (;;) {
    if (i == 0) {
      t = t->prev;
      if (t == &head_ || t->dollar) return false;
      i = t->size;
      continue;
    }
    const char c = t->data[i - 1];
    if (c == '\n') {
      lineStart = {t, i};
      return true;
    }
    if (c != ' ' && c != '\t') return false;
    --i;
  }
}

bool TokenPage::listed(const Token* option, Position blockEnd) const {
  // The option start is the token's beginning; the value and the close
  // follow, through any tokens, within the line and the block, and no
  // element reaches further than the longest.
  std::string element;
  for (const Token* t = option; t != &tail_ && element.size() < optionReach_; t = t->next) {
    const std::size_t end = t == blockEnd.token ? blockEnd.offset : t->size;
    const std::size_t take = std::min(end, optionReach_ - element.size());
    const void* lineFeed = std::memchr(t->data, '\n', take);
    if (lineFeed != nullptr) {
      element.append(t->data, static_cast<const char*>(lineFeed) - t->data);
      break;
    }
    element.append(t->data, take);
    if (t == blockEnd.token) break;
  }
  return optionValues_->matchesAny(element);
}

void TokenPage::unsettleSettledNear(Token* afterJoin) {
  // A settled option token keeps its verdict while the bytes it was judged
  // on stay: the spaces and tabs before it and the byte before them, and as
  // many bytes from its start as the longest option text. So a join unsettles
  // the option tokens that begin less than that before it, and the one that
  // follows it after spaces and tabs.
  std::size_t distance = 0;
  for (Token* t = afterJoin->prev; t != &head_; t = t->prev) {
    distance += t->size;
    if (distance > optionReach_) break;
    if (t->option && t->optionSettled) {
      t->optionSettled = false;
      --settledOptions_;
      options_.insert(t);
    }
  }
  Token* t = afterJoin;
  for (std::size_t i = 0; t != &tail_ && !t->dollar;) {
    if (i == t->size) {
      t = t->next;
      i = 0;
      continue;
    }
    if (i == 0 && t->option) {
      if (t->optionSettled) {
        t->optionSettled = false;
        --settledOptions_;
        options_.insert(t);
      }
      return;
    }
    if (t->data[i] != ' ' && t->data[i] != '\t') return;
    ++i;
  }
}

TokenPage::Position TokenPage::lineEndFrom(Token* option, Position blockEnd) const {
  for (Token* t = option;; t = t->next) {
    if (t == blockEnd.token) {
      const void* found = std::memchr(t->data, '\n', blockEnd.offset);
      if (found == nullptr) return blockEnd;
      return {t, static_cast<std::size_t>(static_cast<const char*>(found) - t->data)};
    }
    if (!t->dollar) {
      const void* found = std::memchr(t->data, '\n', t->size);
      if (found != nullptr) {
        return {t, static_cast<std::size_t>(static_cast<const char*>(found) - t->data)};
      }
    }
  }
}

void TokenPage::removeStretch(Position from, Position to) {
  if (samePlace(from, to)) return;
  // The end first: splitting there leaves `from` where it was.
  Token* afterLast = splitAt(to.token, to.offset);
  Token* first = splitAt(from.token, from.offset);
  replaceTokens(first, afterLast->prev, PreparedText{});
}

void TokenPage::dropListedOptionLines(Token* first, Token* last) {
  cutPendingOptionStarts(first, last);
  Position blockStart = normalised(markerEnd(first));
  Position blockEnd = markerStart(last);
  if (samePlace(blockStart, blockEnd)) return;

  // A final line feed starts no line: it goes, whatever else does.
  Position lastByte = blockEnd;
  if (lastByte.offset > 0) {
    --lastByte.offset;
  } else {
    lastByte = {blockEnd.token->prev, blockEnd.token->prev->size - 1};
  }
  if (!lastByte.token->dollar && lastByte.token->data[lastByte.offset] == '\n') {
    removeStretch(lastByte, blockEnd);
    // The line feed may have been the whole block, and its token gone.
    blockStart = normalised(markerEnd(first));
    blockEnd = markerStart(last);
    if (samePlace(blockStart, blockEnd)) return;
  }

  // The lines that go: each begins, after spaces and tabs, with an option
  // start, in page order. The block's first line first: after the block's
  // spaces and tabs, is there an option token?
  struct Line {
    Position start;
    Position end;  // its line feed, or the end of the block
  };
  std::vector<Line> dropped;
  Token* firstLine = nullptr;
  for (Position at = blockStart; at.token != &tail_ && !at.token->dollar;) {
    if (at.offset == at.token->size) {
      at = {at.token->next, 0};
      continue;
    }
    if (at.offset == 0 && at.token->option) firstLine = at.token;
    const char c = at.token->data[at.offset];
    if (firstLine != nullptr || (c != ' ' && c != '\t')) break;
    ++at.offset;
  }
  if (firstLine != nullptr && firstLine->label < last->label && listed(firstLine, blockEnd)) {
    dropped.push_back({blockStart, lineEndFrom(firstLine, blockEnd)});
  }
  // Then every unsettled option token in the block. One that begins no line
  // the filter drops is settled: no other block's filter drops its line
  // either (its verdict holds for any block but as a block's first line, and
  // a block's end marker holds a blank, which no listed value does), until an
  // edit comes near it.
  std::vector<Token*> settled;
  for (auto at = options_.upper_bound(first->label);
       at != options_.end() && (*at)->label < last->label; ++at) {
    Token* option = *at;
    if (option == firstLine) continue;
    Position lineStart;
    if (beginsLine(option, lineStart) && listed(option, blockEnd)) {
      dropped.push_back({lineStart, lineEndFrom(option, blockEnd)});
    } else {
      settled.push_back(option);
    }
  }
  for (Token* option : settled) {
    options_.erase(option);
    option->optionSettled = true;
    ++settledOptions_;
  }
  if (dropped.empty()) return;

  // The kept lines are joined with line feeds: a dropped line goes with the
  // line feed after it, but the dropped lines at the end of the block go
  // with the line feed before them.
  std::size_t tail = dropped.size();
  if (samePlace(dropped.back().end, blockEnd)) {
    tail = dropped.size() - 1;
    while (tail > 0) {
      Position afterLineFeed = dropped[tail - 1].end;
      ++afterLineFeed.offset;
      if (!samePlace(afterLineFeed, dropped[tail].start)) break;
      --tail;
    }
    Position from = dropped[tail].start;
    if (!samePlace(from, blockStart)) --from.offset;  // the line feed before it
    removeStretch(from, blockEnd);
  }
  // Right to left, so that the places of the lines before stay where they
  // are; lines that follow one another go in one edit.
  for (std::size_t i = tail; i > 0;) {
    Position to = dropped[i - 1].end;
    ++to.offset;
    std::size_t first = i - 1;
    while (first > 0) {
      Position afterLineFeed = dropped[first - 1].end;
      ++afterLineFeed.offset;
      if (!samePlace(afterLineFeed, dropped[first].start)) break;
      --first;
    }
    removeStretch(dropped[first].start, to);
    i = first;
  }
}

void TokenPage::dropListedInnerLines(Token* t) {
  // The lines that begin after a line feed of the token and end at a later
  // one stand wholly in it, and in the block: what the filter does to them
  // is told by their bytes. A dropped one goes with the line feed that ends
  // it, as it would by an edit. The bytes around them stay, and so does
  // everything the index and the option tokens know.
  const char* data = t->data;
  const char* end = data + t->size;
  const char* firstLineFeed = static_cast<const char*>(std::memchr(data, '\n', t->size));
  if (firstLineFeed == nullptr) return;
  std::string kept;
  const char* copied = data;  // the bytes before it are in `kept`
  for (const char* line = firstLineFeed + 1; line < end;) {
    const char* lineEnd =
        static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)));
    if (lineEnd == nullptr) break;
    const char* content = line;
    while (content < lineEnd && (*content == ' ' || *content == '\t')) ++content;
    const std::string_view text(content, static_cast<std::size_t>(lineEnd - content));
    if (syntax::optionStartAt(content, text.size()) && optionValues_->matchesAny(text)) {
      if (kept.empty()) kept.reserve(t->size);
      kept.append(copied, static_cast<std::size_t>(line - copied));
      copied = lineEnd + 1;
    }
    line = lineEnd + 1;
  }
  if (copied == data) return;
  kept.append(copied, static_cast<std::size_t>(end - copied));
  byteCount_ -= t->size - kept.size();
  t->size = kept.size();
  t->data = keep(std::move(kept)).data();
  // Lines of line feeds may now follow one another.
  noteLineFeeds(t, true);
}
