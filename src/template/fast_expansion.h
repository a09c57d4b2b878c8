// The fast expansion engine's state, shared by its two files: the index and
// the planning of entries (expansion.cpp) and the passes that act on the page
// (expansion_passes.cpp). Only those two include it.
#pragma once

#include "template/expansion.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "generator.h"
#include "page_syntax.h"
#include "template/entry_set.h"
#include "template/expansion_errors.h"
#include "template/expansion_names.h"
#include "template/flat_steps.h"
#include "template/name_trie.h"
#include "template/token_page.h"
#include "text/string_utils.h"

namespace fast_expansion {

using syntax::kOptionListName;
inline const PreparedText kNothing{};

// The "$" of `text`.
inline int64_t dollarsIn(std::string_view text) {
  int64_t count = 0;
  for (const char *at = text.data(), *end = at + text.size();; ++at, ++count) {
    at = static_cast<const char*>(
        std::memchr(at, syntax::kDollar, static_cast<std::size_t>(end - at)));
    if (at == nullptr) return count;
  }
}

// A page tokenised afresh has a token per "$" and at most one per stretch
// between: with no more "$" than the limit, it takes no more than the token
// memory after which it is tokenised again.
static_assert((2 * kExpansionLimits.flatDollarForms + 1) * static_cast<int64_t>(sizeof(Token)) <=
                  kExpansionLimits.tokenBytes + static_cast<int64_t>(sizeof(Token)),
              "the limit of \"$\" fits the token memory");

// A token as it was filed: the note holds while the token's filing is
// still `filing` and the token is filed (Token::filing).
struct FiledToken {
  Token* token;
  uint32_t filing;

  bool holds() const {
    return token->alive && token->dollar && token->filed && token->filing == filing;
  }
};

// The page tokens in marker context with one run, and the entries whose work
// depends on them. A slot that a block asks for its first token keeps them in
// page order; the others only ever hand all of them to a marker sweep, and
// are kept lazily like a PrefixList.
struct ContextSlot {
  bool ordered = false;
  std::set<Token*, TokenOrder> tokens;  // when ordered
  std::vector<FiledToken> lazy;         // otherwise

  bool empty() const { return ordered ? tokens.empty() : lazy.empty(); }
  // The entries, which are one but where names meet ("a_begin" is a marker
  // entry's run and block a's).
  void addEntry(std::size_t entry) {
    if (firstEntry == kNoEntry) {
      firstEntry = entry;
    } else {
      moreEntries.push_back(entry);
    }
  }
  template <typename Visit>
  void forEachEntry(Visit visit) const {
    if (firstEntry == kNoEntry) return;
    visit(firstEntry);
    for (std::size_t entry : moreEntries) visit(entry);
  }

 private:
  static constexpr std::size_t kNoEntry = ~std::size_t{0};
  std::size_t firstEntry = kNoEntry;
  std::vector<std::size_t> moreEntries;
};

// The dollar tokens whose run starts with one dollar entry's name. Kept
// lazily: a token is added whenever it is filed and never taken out, so the
// list may hold notes of tokens that went away, changed or were filed again;
// they are sorted out when the entry acts. A token has at most one note that
// holds.
struct PrefixList {
  std::vector<FiledToken> tokens;
};

// What filing a dollar token needs to know of its run, worked out once per
// distinct run: the dollar entries whose names start it and the context slot
// of the run. Most pages repeat a few runs many times.
class RunNotes {
 public:
  struct Note {
    uint32_t firstId;  // into dollarIds()
    uint32_t idCount;
    ContextSlot* slot;  // null when no marker entry has this run
  };

  // The note of `run`, or null when the notes hold none of it.
  const Note* find(std::string_view run, uint64_t hash) {
    const int32_t number = runs_.find(run, hash);
    if (number < 0) return nullptr;
    last_ = number;
    return &notes_[static_cast<std::size_t>(number)];
  }
  // Adds the note of `run`, which find did not have; null when the notes
  // are full. Like find, makes it the last note.
  const Note* add(std::string_view run, uint64_t hash, const std::vector<int>& ids,
                  ContextSlot* slot) {
    if (notes_.size() == kMostNotes) return nullptr;
    last_ = static_cast<int32_t>(notes_.size());
    runs_.add(run, hash, last_);
    notes_.push_back({static_cast<uint32_t>(ids_.size()), static_cast<uint32_t>(ids.size()), slot});
    ids_.insert(ids_.end(), ids.begin(), ids.end());
    return &notes_.back();
  }
  // The note that find or add gave last, when its run is `run`: runs often
  // repeat one after another.
  const Note* last(std::string_view run) const {
    if (last_ < 0 || !runs_.nameAtIs(static_cast<std::size_t>(last_), run)) return nullptr;
    return &notes_[static_cast<std::size_t>(last_)];
  }
  void reserve(std::size_t runs) {
    runs_.reserve(runs);
    notes_.reserve(runs);
  }
  const int* dollarIds() const { return ids_.data(); }

 private:
  // Far more distinct runs than a page of this many has are rare; their
  // tokens are filed without a note.
  static constexpr std::size_t kMostNotes = 1 << 16;
  NameTable runs_;  // each run numbered by its note
  std::vector<Note> notes_;
  std::vector<int> ids_;
  int32_t last_ = -1;
};

struct EntryPlan {
  const std::string* name;
  const PlaceholderValue* value;
  // Dollar forms and markers: what they become, the entry's text up to its
  // first zero byte; empty unless the entry was configured.
  std::string_view replacement{""};
  int dollarId = -1;
  ContextSlot* marker = nullptr;
  ContextSlot* begin = nullptr;
  ContextSlot* end = nullptr;
  // The texts cut once, when the entry first acts (FastExpansion::prepare),
  // and put in at every form: most entries of a table never act on a page.
  bool prepared = false;
  PreparedText preparedReplacement;
  // The "$" in `replacement`.
  int64_t replacementDollars = 0;
  // The marker in a kept block: the whole text.
  PreparedText preparedText;
};

class FastExpansion : public TokenIndex {
 public:
  FastExpansion(const PlaceholderTable& table, const ExpansionLimits& limits, const char* pagePath)
      : limits_(limits), pagePath_(pagePath) {
    planEntries(table);
  }

  // Makes `page` the page of `templateText`, which is read, not copied, but
  // for a page that goes on as one string from the start.
  void expand(std::string_view templateText, std::string& page) {
    if (static_cast<int64_t>(templateText.size()) > limits_.pageBytes) {
      raisePageTooLarge(pagePath_);
    }
    // A template of no more bytes than the limit holds no more "$".
    if (static_cast<int64_t>(templateText.size()) > limits_.flatDollarForms &&
        dollarsIn(templateText) > limits_.flatDollarForms) {
      flatPage_ = std::string(templateText);
    } else {
      page_ = std::make_unique<TokenPage>(templateText, *this, optionValues_.get());
    }
    runPasses();
#ifdef VARNOK_CHECK_INVARIANTS
    if (page_ != nullptr) page_->checkInvariants();
#endif
    if (page_ != nullptr) {
      page_->textInto(page);
    } else {
      page.swap(flatPage_);
    }
  }

  void file(Token* token, bool inMarkerContext) override;
  void unfile(Token* token) override;
  void slotsBelow(std::size_t slots) override {
    if (filedIn_.size() < slots) filedIn_.resize(slots, nullptr);
  }
  bool holds(const Token* token, bool whole) const override;

 private:
  void planEntries(const PlaceholderTable& table);
  EntryPlan& prepare(std::size_t entry);
  ContextSlot* slotFor(std::string_view run, bool ordered);
  // The slot of `run`, whose hash is `hash`, or null.
  ContextSlot* slotOf(std::string_view run, uint64_t hash) const;
  ContextSlot*& filedIn(const Token* token);
  const RunNotes::Note* noteOf(std::string_view run);
  void fileInSlot(Token* token, ContextSlot& filed);

  void runPasses();
  void clearIndex();
  bool act(std::size_t entry);
  bool actOnFlatPage(std::size_t entry);
  void compact();
  void goFlat();
  void sweepDollarForms(EntryPlan& plan, const std::vector<Token*>& tokens);
  void sweepMarkers(EntryPlan& plan, const std::vector<Token*>& tokens);
  bool replaceBlock(EntryPlan& plan);
  std::vector<Token*> currentPrefixTokens(int dollarId);
  std::vector<Token*> currentMarkerTokens(ContextSlot& slot);
  void checkSize(int64_t newSize) const;
  void addWork(int64_t steps, int64_t bytes);
  // Raises ExpansionAbandoned once the page is no longer wanted.
  void stopIfAbandoned() const;
  void addSearch(int64_t bytes);
  void updateLive(std::size_t entry);
  bool hasWork(const EntryPlan& plan) const;

  const ExpansionLimits& limits_;
  const char* pagePath_;
  const PlaceholderValue* optionList_ = nullptr;
  // The option elements of the listed values, which kept blocks lose.
  // The values of the option list; null without one.
  std::unique_ptr<OptionValues> optionValues_;
  std::unique_ptr<TokenPage> page_;
  // The page from the first turn that finds more than
  // limits_.flatDollarForms "$" on it; page_ is gone then.
  std::string flatPage_;
  // The text of the page tokenised afresh, which its tokens view.
  std::string compacted_;
  // The token memory past which the page is tokenised afresh.
  int64_t compactAt_ = 0;
  // Whether every turn adds the page's bytes to the work (ExpansionLimits).
  bool searchesCount_ = false;

  std::vector<EntryPlan> plans_;
  // The context slots, numbered by their runs; made while the entries are
  // planned, so that none moves after.
  std::vector<ContextSlot> slots_;
  NameTable slotRuns_;
  std::unique_ptr<NameTrie> dollarNames_;
  RunNotes runNotes_;
  std::vector<int> idsOfRun_;  // what a note is made from
  std::vector<PrefixList> prefixLists_;
  std::vector<std::size_t> dollarEntry_;
  // The work of the page's expansion so far (ExpansionLimits).
  int64_t work_ = 0;
  std::unique_ptr<EntrySet> live_;
  // The index's notes on each token, by its slot in the page: the context
  // slot it is filed in.
  std::vector<ContextSlot*> filedIn_;
};

}  // namespace fast_expansion
