// The cutting of text into the token page's pieces: the walk over a text
// (token_page_text.h), its searches, and prepareText.
#include "template/token_page_text.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define VARNOK_TEXT_EVENTS_AVX2 1
#endif

namespace {

constexpr std::size_t kOpenSize = syntax::kMarkerOpen.size();    // before the "$"
constexpr std::size_t kCloseSize = syntax::kMarkerClose.size();  // after the run
constexpr std::size_t kOptionStartSize = syntax::kOptionStart.size();

// Whether the byte at `at`, before `end`, is an event of nextTextEvent.
bool textEventAt(const char* at, const char* end) {
  switch (*at) {
    case syntax::kDollar:
      return true;
    case '<':
      return end - at >= 2 && syntax::foldedOptionByte(at[1]) == 'o';
    case '\n':
      return end - at >= 3 && at[1] == '\n' && at[2] == '\n';
    default:
      return false;
  }
}

// Whether the text alone decides that the dollar piece `at` stands in marker
// context. The five bytes before its "$" and the four after its run are the
// text pieces beside it; where such a piece is too short, the bytes further
// out are a dollar piece (no context) or, at an end of the text, the page's.
// Taking name characters from the front of the first piece, as the token
// before the text may, never changes the answer: the context bytes hold none.
void presetMarkerContexts(PreparedText& prepared) {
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

#ifdef VARNOK_TEXT_EVENTS_AVX2
// The search of nextTextEvent thirty-two bytes at a time, on a machine that
// has AVX2: the first event from `at` on, or null with `at` where fewer than
// 33 bytes are left.
__attribute__((target("avx2"))) const char* nextTextEventAvx2(const char*& at, const char* end) {
  const __m256i dollar = _mm256_set1_epi8(syntax::kDollar);
  const __m256i open = _mm256_set1_epi8('<');
  const __m256i smallO = _mm256_set1_epi8('o');
  const __m256i caseBit = _mm256_set1_epi8(0x20);
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  while (end - at >= 33) {
    const __m256i x0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
    const __m256i x1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 1));
    const __m256i option = _mm256_and_si256(
        _mm256_cmpeq_epi8(x0, open), _mm256_cmpeq_epi8(_mm256_or_si256(x1, caseBit), smallO));
    const __m256i lineFeeds =
        _mm256_and_si256(_mm256_cmpeq_epi8(x0, lineFeed), _mm256_cmpeq_epi8(x1, lineFeed));
    const __m256i any =
        _mm256_or_si256(_mm256_cmpeq_epi8(x0, dollar), _mm256_or_si256(option, lineFeeds));
    const unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(any));
    if (mask == 0) {
      at += 32;
      continue;
    }
    const char* found = at + __builtin_ctz(mask);
    if (textEventAt(found, end)) return found;
    at = found + 1;
  }
  return nullptr;
}

bool machineHasAvx2() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("avx2") != 0;
}

const bool kMachineHasAvx2 = machineHasAvx2();
#endif

}  // namespace

namespace token_text {

const char* nextTextEventByBytes(const char* at, const char* end) {
  while (at < end && !textEventAt(at, end)) ++at;
  return at;
}

const char* nextTextEvent(const char* at, const char* end) {
#ifdef VARNOK_TEXT_EVENTS_AVX2
  if (kMachineHasAvx2) {
    const char* found = nextTextEventAvx2(at, end);
    if (found != nullptr) return found;
  }
#endif
#if defined(__SSE2__)
  // Sixteen bytes at a time, each compared with the one after it: a "$", a
  // "<" before an "o", or two line feeds, which the bytes look at further.
  const __m128i dollar = _mm_set1_epi8(syntax::kDollar);
  const __m128i open = _mm_set1_epi8('<');
  const __m128i smallO = _mm_set1_epi8('o');
  const __m128i caseBit = _mm_set1_epi8(0x20);  // "O" | 0x20 is "o", and no other byte's
  const __m128i lineFeed = _mm_set1_epi8('\n');
  auto events = [&](const char* from) {
    const __m128i x0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + 1));
    const __m128i option =
        _mm_and_si128(_mm_cmpeq_epi8(x0, open), _mm_cmpeq_epi8(_mm_or_si128(x1, caseBit), smallO));
    const __m128i lineFeeds =
        _mm_and_si128(_mm_cmpeq_epi8(x0, lineFeed), _mm_cmpeq_epi8(x1, lineFeed));
    return _mm_or_si128(_mm_cmpeq_epi8(x0, dollar), _mm_or_si128(option, lineFeeds));
  };
  // The loads reach 17 bytes past `at`.
  while (end - at >= 17) {
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(events(at)));
    if (mask == 0) {
      at += 16;
      continue;
    }
    const char* found = at + __builtin_ctz(mask);
    if (textEventAt(found, end)) return found;
    at = found + 1;
  }
#endif
  return nextTextEventByBytes(at, end);
}

const char* runEnd(const char* at, const char* end) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: digits, letters (a byte with its 0x20 bit set
  // is a small letter when it is one of either case) and "_". Bytes from
  // 0x80 on compare below all of them as signed bytes.
  const __m128i beforeDigits = _mm_set1_epi8('0' - 1);
  const __m128i afterDigits = _mm_set1_epi8('9' + 1);
  const __m128i beforeLetters = _mm_set1_epi8('a' - 1);
  const __m128i afterLetters = _mm_set1_epi8('z' + 1);
  const __m128i caseBit = _mm_set1_epi8(0x20);
  const __m128i underscore = _mm_set1_epi8('_');
  for (; end - at >= 16; at += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    const __m128i small = _mm_or_si128(x, caseBit);
    const __m128i digit =
        _mm_and_si128(_mm_cmpgt_epi8(x, beforeDigits), _mm_cmplt_epi8(x, afterDigits));
    const __m128i letter =
        _mm_and_si128(_mm_cmpgt_epi8(small, beforeLetters), _mm_cmplt_epi8(small, afterLetters));
    const __m128i name = _mm_or_si128(_mm_or_si128(digit, letter), _mm_cmpeq_epi8(x, underscore));
    const unsigned other = ~static_cast<unsigned>(_mm_movemask_epi8(name)) & 0xffffu;
    if (other != 0) return at + __builtin_ctz(other);
  }
#endif
  return runEndByBytes(at, end);
}

const char* nextOptionStart(const char* at, const char* end) {
  for (;;) {
    at = static_cast<const char*>(std::memchr(at, '<', static_cast<std::size_t>(end - at)));
    if (at == nullptr) return end;
    // Most option starts are written in small letters.
    if (end - at >= static_cast<std::ptrdiff_t>(kOptionStartSize) &&
        std::memcmp(at, syntax::kOptionStart.data(), kOptionStartSize) == 0) {
      return at;
    }
    if (syntax::optionStartAt(at, static_cast<std::size_t>(end - at))) return at;
    ++at;
  }
}

// An option start is quiet when bytes from it that no edit can change tell
// already that it begins the element of no listed value, whatever follows
// them. Edits change a text's bytes only at its "$" and the five bytes before
// one (a marker's), at line feeds (a block's last kept line loses the one
// that ends it) and beyond its ends, where a "$" may follow: the bytes that
// stay reach to the first line feed, or to five bytes before the first "$" or
// the end, and no further than the longest element. A quiet start needs no
// token of its own: the filter never drops a line for it, and no edit changes
// that.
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

}  // namespace token_text

PreparedText prepareText(std::string_view bytes, const OptionValues* optionValues,
                         bool cutOptionStarts) {
  PreparedText prepared{bytes, {}};
  token_text::forEachPiece(
      bytes, optionValues, cutOptionStarts,
      [&](const PreparedText::Piece& piece) { prepared.pieces.push_back(piece); });
  presetMarkerContexts(prepared);
  if (prepared.pieces.size() == 1) {
    const PreparedText::Piece& piece = prepared.pieces.front();
    prepared.plain = !piece.dollar && !piece.option && !piece.pending &&
                     bytes[piece.offset] != '\n' && bytes[piece.offset + piece.size - 1] != '\n';
  }
  return prepared;
}
