// The page text as expansion works on it: a doubly linked list of tokens, so
// that an edit costs the bytes it puts in, not the bytes after it.
//
// Every form of a placeholder begins with a "$" followed by name characters,
// so the page is cut at each "$": a dollar token holds one "$" and the maximal
// run of name characters after it; a text token holds a non-empty stretch of
// other bytes, as a view of bytes that outlive the page. Invariants, restored
// by every edit:
//   - a text token holds no "$" and is never empty;
//   - the byte after a dollar token is never a name character;
//   - labels increase along the list, so two tokens compare by position in
//     O(1);
//   - the index (TokenIndex) holds every dollar token with its current run
//     and marker context.
// A page that tracks option starts (for the option filter of kept blocks)
// also cuts its text tokens where the start of an option element,
// syntax::kOptionStart in any case of its letters, begins, unless the start
// is quiet: such a token is an option token, every one is in the page's set
// of them, and no text token holds a start that is not quiet anywhere but at
// its first byte, unless it is pending. A start is quiet when the bytes after
// it that no edit changes tell already that it begins the element of no
// listed value (quietOptionStart in token_page_text.cpp): the filter never
// drops a line for it, wherever it stands, so it needs no token. The page's own
// text is not cut where it is tokenised: a text token of it that holds a
// start that is not quiet is pending, in the page's set of pending tokens,
// and is cut when the filter of a block that holds it first runs, since
// much of a page may never stand in a kept block. The start holds no "$", no
// line feed and its "<" only as its first byte, so no edit of the page but
// one that joins bytes can make or break one.
// After finishLineFeeds, no three line feeds stand in a row anywhere.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "template/option_filter.h"

struct Token {
  Token* prev = nullptr;
  Token* next = nullptr;
  uint64_t label = 0;
  bool dollar = false;
  bool alive = false;
  // A text token that begins with an option start that is not quiet (see
  // above).
  bool option = false;
  // Of a text token: it may hold option starts that are not quiet and are
  // not cut yet (see above).
  bool optionsPending = false;
  // Of an option token: known to begin no line that the option filter drops,
  // except as the first line of a block, until an edit comes near it (see
  // TokenPage::dropListedOptionLines).
  bool optionSettled = false;
  // The token's bytes (a dollar token's begin with its "$"), a view into
  // storage that outlives the page.
  const char* data = nullptr;
  std::size_t size = 0;
  // The token's place in the page's pool of token memory: fixed for the
  // page's life, also when the memory is taken again for a new token, and
  // below TokenPage::slotCount(). An index keeps its notes about tokens in
  // tables by slot.
  uint32_t slot = 0;
  bool filed = false;
  bool inMarkerContext = false;  // as it was filed
  int8_t presetContext = -1;     // what its text told, until it is filed
  // A run of three or more line feeds may stand inside this text token.
  bool lineFeedsNoted = false;
  // Bumped when the token's memory is taken for a new token, so that a stale
  // line-feed note is recognised.
  uint32_t generation = 0;
  // The page's count of filings when the token was last filed: an index
  // that keeps tokens lazily tells a note of the filing that holds from one
  // made before the token went away, changed or was filed again.
  uint32_t filing = 0;

  std::size_t byteCount() const { return size; }
  // A dollar token's name characters after its "$".
  std::string_view run() const { return std::string_view(data + 1, size - 1); }
};

// Text cut once into the pieces that its tokens hold, for text that edits
// put in many times: a dollar piece is a "$" and the name characters after
// it; a text piece is a stretch without "$", noted when three line feeds
// stand in it. `bytes` must outlive the page that the text goes into.
struct PreparedText {
  struct Piece {
    std::size_t offset;
    std::size_t size;
    bool dollar;
    bool lineFeedRun;
    bool option;   // a text piece that begins with an option start, not quiet
    bool pending;  // a text piece that holds one, not cut
    // Of a dollar piece: 1 or 0 when the text alone tells whether it stands
    // in marker context wherever the text goes, -1 when the page tells.
    int8_t markerContext;
  };
  std::string_view bytes;
  std::vector<Piece> pieces;
  // One text piece that needs no option token and neither begins nor ends
  // with a line feed: what a dollar token can turn into in place.
  bool plain = false;
};

// With `optionValues`, as on a page that tracks option starts with those
// values, the option starts that are not quiet are found: with
// `cutOptionStarts`, text pieces are also cut where each begins, as text that
// edits put in wants them; else a text piece that holds one is pending.
PreparedText prepareText(std::string_view bytes, const OptionValues* optionValues,
                         bool cutOptionStarts = true);

// Orders tokens by position in the page; also finds by label.
struct TokenOrder {
  using is_transparent = void;
  bool operator()(const Token* a, const Token* b) const { return a->label < b->label; }
  bool operator()(const Token* a, uint64_t b) const { return a->label < b; }
  bool operator()(uint64_t a, const Token* b) const { return a < b->label; }
};

// What the page tells about its dollar tokens. `file` is called for a dollar
// token with its run and whether it stands in marker context ("<!-- " right
// before the "$", " -->" right after the run); `unfile` before the token's run
// changes or the token goes away.
class TokenIndex {
 public:
  virtual ~TokenIndex() = default;
  virtual void file(Token* token, bool inMarkerContext) = 0;
  virtual void unfile(Token* token) = 0;
  // Told before the tokens of a page's own text are filed: their slots are
  // below `slots`, so that tables by slot can be sized once.
  virtual void slotsBelow(std::size_t slots) { static_cast<void>(slots); }
  // Whether the index holds `token` as filed with its current run and
  // context: what the page's invariant checks ask. `whole` asks also for what
  // the index may let lag behind in the middle of a sweep.
  virtual bool holds(const Token* token, bool whole) const = 0;
};

class TokenPage {
 public:
  // Tokenises `text`, which must outlive the page, and files its dollar
  // tokens. With `optionValues` (the values whose option elements kept
  // blocks lose), which must outlive the page too, it tracks option starts,
  // and every text put in must then be prepared with the same values.
  TokenPage(std::string_view text, TokenIndex& index, const OptionValues* optionValues);
  ~TokenPage();
  TokenPage(const TokenPage&) = delete;
  TokenPage& operator=(const TokenPage&) = delete;

  // The page's bytes.
  std::string text() const;
  // The same into `bytes`, whose memory is taken again.
  void textInto(std::string& bytes) const;
  std::size_t byteCount() const { return byteCount_; }
  // The page's "$", one in each dollar token.
  std::size_t dollarCount() const { return dollarTokens_; }
  // The memory that the page's tokens take.
  int64_t tokenMemory() const {
    return static_cast<int64_t>(liveTokens_) * static_cast<int64_t>(sizeof(Token));
  }

  // Keeps `bytes` alive as long as the page and returns a view of it, for
  // text that edits put in.
  std::string_view keep(std::string bytes);

  // Replaces the "$" and the first `nameLength` run bytes of `dollarToken` by
  // `replacement` (a view that outlives the page).
  void replaceDollarForm(Token* dollarToken, std::size_t nameLength,
                         const PreparedText& replacement);

  // Replaces the marker around `dollarToken` ("<!-- " + "$" + run + " -->"),
  // which must stand in marker context, by `replacement`.
  void replaceMarker(Token* dollarToken, const PreparedText& replacement);

  // Replaces the stretch from the first byte of the marker around `first`
  // through the last byte of the marker around `last` by `replacement`.
  void replaceMarkedStretch(Token* first, Token* last, const PreparedText& replacement);

  // True when the marker around `last` follows the marker around `first`
  // directly.
  bool markersAdjacent(Token* first, Token* last) const;

  // The option filter of a kept block on a page that tracks option starts:
  // the text strictly between the marker around `first` and the marker
  // around `last` becomes what the filter leaves of it, in place. Its lines
  // are split at line feeds, a final line feed starting none; a line that,
  // after its spaces and tabs, begins with one of the option texts (the
  // letters A to Z in any case) goes, and the rest are joined with line feeds
  // again. Costs the unsettled option starts in the text and the lines
  // dropped, not the text, but for the bytes of its pending tokens, once.
  void dropListedOptionLines(Token* first, Token* last);

  // Shortens every run of three or more line feeds to two. Only the places
  // that edits touched since the last call are looked at: elsewhere no such
  // run can stand.
  void finishLineFeeds();

  // Edits keep their freed tokens aside until this is called, so that tokens
  // a caller still holds stay valid; call it when no such token is held.
  void releaseFreedTokens();

  // One more than the highest slot a token of the page has had.
  std::size_t slotCount() const { return chunks_.size() * kChunkTokens; }

  // Checks the four invariants above over the whole page and aborts with a
  // message when one fails. Builds with VARNOK_CHECK_INVARIANTS (the unit
  // tests and the fuzz targets) call it at the end of every expansion, and
  // check the tokens around both joins of every edit as it is made; other
  // builds never check.
  void checkInvariants() const;

 private:
  static constexpr std::size_t kChunkTokens = 1024;
  // Labels live in [0, 2^62]: the head has 0, the tail 2^62, so that the
  // aligned label ranges of relabelAround never overflow.
  static constexpr int kLabelBits = 62;
  static constexpr uint64_t kTailLabel = uint64_t{1} << kLabelBits;

  struct Position {
    Token* token;
    std::size_t offset;
  };
  struct LineFeedNote {
    Token* token;
    uint32_t generation;
    bool wholeToken;  // else: the boundary before `token`
  };

  Token* newToken();
  void freeToken(Token* token);
  void linkAfter(Token* where, Token* token);
  void unlink(Token* token);
  Token* newText(const char* data, std::size_t size);

  // Splits text token `token` so that a token starts at `offset`; returns it
  // (the token after `token` when `offset` is its size).
  Token* splitAt(Token* token, std::size_t offset);
  Position markerStart(Token* dollarToken) const;
  Position markerEnd(Token* dollarToken) const;
  static Position normalised(Position at);
  static bool samePlace(Position a, Position b);

  // Replaces the bytes from `from` up to `to` by nothing.
  void removeStretch(Position from, Position to);
  // An option start that the join before `afterJoin` made, cut into a token
  // of its own. Most joins cannot make one, which their two bytes tell.
  void restoreOptionStart(Token* afterJoin);
  // After the joins before the two tokens: the option starts that the joins
  // make or break restored, the settled option tokens near them unsettled,
  // and in the checked core the page checked around them.
  void settleJoins(Token* afterFirstJoin, Token* afterSecondJoin);
  void restoreOptionStartAcross(Token* afterJoin);
  // Cuts the pending tokens between the tokens `first` and `last` where
  // their option starts that are not quiet begin.
  void cutPendingOptionStarts(Token* first, Token* last);
  // The option filter of the lines that stand wholly in the text token `t`.
  void dropListedInnerLines(Token* t);
  bool beginsLine(Token* option, Position& lineStart) const;
  bool listed(const Token* option, Position blockEnd) const;
  // Unsettles the option tokens whose verdict a join before `afterJoin`
  // may change; there are none while no option token is settled.
  void unsettleNear(Token* afterJoin) {
    if (settledOptions_ != 0) unsettleSettledNear(afterJoin);
  }
  void unsettleSettledNear(Token* afterJoin);
  Position lineEndFrom(Token* option, Position blockEnd) const;

  // Tokenises the page's own text and files its dollar tokens.
  void tokenise(std::string_view text);
  // Tokenises `bytes` after `where`; returns the last new token, or `where`.
  Token* insertTokens(Token* where, const PreparedText& text, std::vector<Token*>& newDollars);
  // Replaces the tokens from `first` through `last` by `replacement` and
  // restores the invariants at both joins.
  void replaceTokens(Token* first, Token* last, const PreparedText& replacement);
  // replaceTokens of a whole dollar token, made by turning it into a text
  // token where no join can change more than the option starts near it;
  // false, and nothing done, elsewhere.
  bool replaceDollarTokenInPlace(Token* dollarToken, const PreparedText& replacement);
  void absorbFollowingNameCharacters(Token* dollarToken, std::vector<Token*>& refile);
  void collectNearJoin(Token* afterJoin, std::vector<Token*>& refile) const;
  bool inMarkerContext(const Token* dollarToken) const;
  void fileToken(Token* dollarToken);
  void unfileToken(Token* dollarToken);

  void assignLabels(Token* first, Token* last);
  void relabelAround(Token* before, Token* after, std::size_t count);

  void noteLineFeeds(Token* token, bool wholeToken);
  void collapseRunsIn(Token* token);
  // Shortens the run of line feeds through (token, offset) to two when it is
  // longer; returns the position right after what is left of it.
  Position collapseRunAt(Token* token, std::size_t offset);
  Position removeBytes(Position from, Position to);

  // The invariants of one token and of its link to the next; `whole` as in
  // TokenIndex::holds.
  void checkToken(const Token* token, bool whole) const;
  // The tokens on both sides of the join before `afterJoin`, as far as an
  // edit there can reach.
  void checkAroundJoin(const Token* afterJoin) const;

  TokenIndex& index_;
  const OptionValues* optionValues_;
  const bool trackOptions_;
  // The longest option text: how far before a join an option start may see
  // the join.
  std::size_t optionReach_ = 0;
  // The option tokens that are not settled, in page order, and the count of
  // those that are.
  std::set<Token*, TokenOrder> options_;
  std::size_t settledOptions_ = 0;
  // The pending text tokens, in page order.
  std::set<Token*, TokenOrder> pending_;
  // Tokens are taken from chunks of raw memory that stay where they are; a
  // token is constructed when it is first taken.
  std::vector<Token*> chunks_;
  std::size_t usedInChunk_ = 0;
  std::vector<Token*> freeTokens_;
  std::vector<Token*> freedSinceRelease_;
  std::vector<std::unique_ptr<std::string>> kept_;
  Token head_;
  Token tail_;
  std::size_t byteCount_ = 0;
  std::size_t liveTokens_ = 0;
  std::size_t dollarTokens_ = 0;
  // The filings so far: each of a token put in or of one beside an edit,
  // which the page size and the work limit bound far below 2^32.
  uint32_t filings_ = 0;
  std::vector<LineFeedNote> lineFeedNotes_;
};
