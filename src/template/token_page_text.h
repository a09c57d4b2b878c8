// How the token page cuts text into pieces: the searches its files share
// (token_page_text.cpp defines them), and the one walk over a text that both
// prepareText and the tokenising of a page's own text make.
#pragma once

#include <cstddef>
#include <string_view>

#include "page_syntax.h"
#include "template/option_filter.h"
#include "template/token_page.h"

namespace token_text {

// A table of the name characters, for the walks along runs.
struct NameCharacters {
  bool is[256] = {};
  constexpr NameCharacters() {
    for (int c = 0; c < 256; ++c) is[c] = syntax::isNameCharacter(static_cast<char>(c));
  }
};
inline constexpr NameCharacters kNameCharacterTable;

inline bool isNameCharacter(char c) {
  return kNameCharacterTable.is[static_cast<unsigned char>(c)];
}

// The bytes that may stand right before and right after a join inside an
// option start: all of it but its last byte, and all but its first, in
// either case of its letters.
struct JoinBytes {
  bool before[256] = {};
  bool after[256] = {};
  constexpr JoinBytes() {
    constexpr std::size_t size = syntax::kOptionStart.size();
    for (std::size_t i = 0; i < size; ++i) {
      const unsigned char c = static_cast<unsigned char>(syntax::kOptionStart[i]);
      const unsigned char upper = c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c;
      if (i + 1 < size) before[c] = before[upper] = true;
      if (i > 0) after[c] = after[upper] = true;
    }
  }
};
inline constexpr JoinBytes kJoinBytes;

// The first place in [at, end) where a walk over a text has something to
// look at: a "$", a "<" followed by "o" or "O" (where an option start may
// begin), or the first of three line feeds in a row; `end` when there is
// none. The bytes before it are plain text.
const char* nextTextEvent(const char* at, const char* end);
// The same, byte by byte: what nextTextEvent does where the machine offers
// no wider comparison, and the model the tests hold the wider one to.
const char* nextTextEventByBytes(const char* at, const char* end);

// The end of the run of name characters that starts at `at`: the first
// byte in [at, end) that is no name character, or end.
const char* runEnd(const char* at, const char* end);
// The same, byte by byte, as a model for the tests.
inline const char* runEndByBytes(const char* at, const char* end) {
  while (at < end && isNameCharacter(*at)) ++at;
  return at;
}

// The first option start in [at, end), or end.
const char* nextOptionStart(const char* at, const char* end);

// Whether the option start at `at`, in a text that ends at `end`, is quiet
// (token_page.h): bytes from it that no edit can change tell already that
// it begins the element of no listed value.
bool quietOptionStart(const char* at, const char* end, const OptionValues& optionValues);

// Calls `onPiece(piece)` for each piece of `bytes`, in order, as
// prepareText cuts them (token_page.h), with the marker context left to
// the page (-1). One walk: each byte is looked at once, but for the runs
// of name characters and the bytes an option start or a run of line feeds
// holds.
template <typename OnPiece>
void forEachPiece(std::string_view bytes, const OptionValues* optionValues, bool cutOptionStarts,
                  OnPiece onPiece) {
  const char* data = bytes.data();
  const char* end = data + bytes.size();
  const char* pieceStart = data;
  bool lineFeedRun = false;
  bool option = false;
  bool pending = false;
  auto endTextPiece = [&](const char* stop) {
    if (stop == pieceStart) return;
    onPiece(PreparedText::Piece{std::size_t(pieceStart - data), std::size_t(stop - pieceStart),
                                false, lineFeedRun, option, pending, -1});
    pieceStart = stop;
    lineFeedRun = option = pending = false;
  };
  for (const char* at = data;;) {
    at = nextTextEvent(at, end);
    if (at == end) break;
    if (*at == syntax::kDollar) {
      endTextPiece(at);
      const char* stop = runEnd(at + 1, end);
      onPiece(PreparedText::Piece{std::size_t(at - data), std::size_t(stop - at), true, false,
                                  false, false, -1});
      pieceStart = at = stop;
    } else if (*at == '\n') {
      // A run of three or more; it holds no "$" and no option start.
      lineFeedRun = true;
      while (at < end && *at == '\n') ++at;
    } else {
      // A "<": an option start that is not quiet begins a piece of its own
      // in text that edits put in, and makes a piece of the page's own text
      // pending. An option start holds no "$" and no line feed.
      if (optionValues != nullptr && !pending &&
          syntax::optionStartAt(at, static_cast<std::size_t>(end - at)) &&
          !quietOptionStart(at, end, *optionValues)) {
        if (cutOptionStarts) {
          endTextPiece(at);
          option = true;
        } else {
          pending = true;
        }
      }
      ++at;
    }
  }
  endTextPiece(end);
}

}  // namespace token_text
