// Template expansion whose work grows with the page, not with entries ×
// blocks × page.
//
// Every form of a name N is one "$" of the page: the dollar form is a "$"
// whose run of name characters starts with N, a marker is a "$" whose run is
// N (or N_begin, N_end) standing in marker context. The page is a TokenPage
// cut at every "$", and this file keeps an index of those tokens: per dollar
// entry the tokens whose run starts with its name, per marker run the tokens
// in marker context with that run, in page order. A pass does not visit the
// entries in turn: it jumps to the next entry that has something to do now,
// which the index keeps in `live_`. The result is the literal order of work's
// (expansion_reference.cpp), byte for byte and error for error.
#include "template/expansion.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "generator.h"
#include "page_syntax.h"
#include "template/entry_set.h"
#include "template/expansion_errors.h"
#include "template/flat_steps.h"
#include "template/name_trie.h"
#include "template/token_page.h"
#include "text/string_utils.h"

namespace {

using syntax::kOptionListName;
const PreparedText kNothing{};

// The "$" of `text`.
int64_t dollarsIn(std::string_view text) {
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

// The page tokens in marker context with one run, and the entries whose work
// depends on them. A slot that a block asks for its first token keeps them in
// page order; the others only ever hand all of them to a marker sweep, and
// are kept lazily like a PrefixList.
struct ContextSlot {
  bool ordered = false;
  std::set<Token*, TokenOrder> tokens;  // when ordered
  std::vector<Token*> lazy;             // otherwise
  std::vector<std::size_t> entries;

  bool empty() const { return ordered ? tokens.empty() : lazy.empty(); }
};

// The dollar tokens whose run starts with one dollar entry's name. Kept
// lazily: a token is added whenever it is filed and never taken out, so the
// list may hold tokens that went away or changed; they are sorted out when
// the entry acts.
struct PrefixList {
  std::vector<Token*> tokens;
};

struct EntryPlan {
  const std::string* name;
  const PlaceholderValue* value;
  // Dollar forms and markers: what they become, up to the first zero byte;
  // empty unless the entry was configured.
  std::string replacement;
  PreparedText preparedReplacement;
  // The "$" in `replacement`.
  int64_t replacementDollars = 0;
  // The marker in a kept block: the whole text.
  PreparedText preparedText;
  int dollarId = -1;
  ContextSlot* marker = nullptr;
  ContextSlot* begin = nullptr;
  ContextSlot* end = nullptr;
};

class FastExpansion : public TokenIndex {
 public:
  FastExpansion(const PlaceholderTable& table, const ExpansionLimits& limits, const char* pagePath)
      : limits_(limits), pagePath_(pagePath) {
    planEntries(table);
  }

  void expand(std::string& pageText) {
    if (static_cast<int64_t>(pageText.size()) > limits_.pageBytes) raisePageTooLarge(pagePath_);
    // A template of no more bytes than the limit holds no more "$".
    if (static_cast<int64_t>(pageText.size()) > limits_.flatDollarForms &&
        dollarsIn(pageText) > limits_.flatDollarForms) {
      flatPage_ = std::move(pageText);
    } else {
      page_ = std::make_unique<TokenPage>(std::move(pageText), *this, optionValues_.get());
    }
    runPasses();
#ifdef VARNOK_CHECK_INVARIANTS
    if (page_ != nullptr) page_->checkInvariants();
#endif
    pageText = page_ != nullptr ? page_->text() : std::move(flatPage_);
  }

  void file(Token* token, bool inMarkerContext) override;
  void unfile(Token* token) override;
  bool holds(const Token* token, bool whole) const override;

 private:
  void planEntries(const PlaceholderTable& table);
  ContextSlot* slotFor(const std::string& run, bool ordered);
  ContextSlot*& filedIn(const Token* token);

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
  // The token memory past which the page is tokenised afresh.
  int64_t compactAt_ = 0;
  // Whether every turn adds the page's bytes to the work (ExpansionLimits).
  bool searchesCount_ = false;

  std::vector<EntryPlan> plans_;
  std::unordered_map<std::string, ContextSlot> slots_;
  std::unique_ptr<NameTrie> dollarNames_;
  std::vector<PrefixList> prefixLists_;
  std::vector<std::size_t> dollarEntry_;
  // The work of the page's expansion so far (ExpansionLimits).
  int64_t work_ = 0;
  std::unique_ptr<EntrySet> live_;
  // The index's notes on each token, by its slot in the page: the context
  // slot it is filed in, and the mark that takes a token once from a list
  // that may hold it more than once.
  std::vector<ContextSlot*> filedIn_;
  std::vector<uint32_t> taken_;
  uint32_t mark_ = 0;
};

void FastExpansion::planEntries(const PlaceholderTable& table) {
  auto found = table.find(kOptionListName);
  if (found != table.end() && found->second.origin == OriginConfigured) {
    optionList_ = &found->second;
    optionValues_ = std::make_unique<OptionValues>(OptionValues::listed(optionList_->text));
  }
  // Entries that can never act are left out; the others keep their key order.
  for (const auto& [name, value] : table) {
    if (name == kOptionListName) continue;
    if (value.kind < KindDollar || value.kind > KindBlock) continue;
    EntryPlan plan{&name, &value, std::string(), {}, 0, {}, -1, nullptr, nullptr, nullptr};
    if (value.origin == OriginConfigured) plan.replacement = value.text.c_str();
    plans_.push_back(std::move(plan));
  }
  for (std::size_t i = 0; i < plans_.size(); ++i) {
    EntryPlan& plan = plans_[i];
    const std::string& name = *plan.name;
    // Cut once here, put in at every form; the plans stay where they are.
    plan.preparedReplacement = prepareText(plan.replacement, optionValues_.get());
    plan.replacementDollars = dollarsIn(plan.replacement);
    if (plan.value->kind == KindBlock || plan.value->kind == KindBlockWithMarker) {
      plan.preparedText = prepareText(plan.value->text, optionValues_.get());
    }
    switch (plan.value->kind) {
      case KindDollar:
        plan.dollarId = static_cast<int>(prefixLists_.size());
        prefixLists_.emplace_back();
        dollarEntry_.push_back(i);
        break;
      case KindMarker:
        plan.marker = slotFor(name, false);
        plan.marker->entries.push_back(i);
        break;
      default:
        // The marker inside a kept block does not decide whether the entry
        // has work; only the two block markers do.
        plan.marker = slotFor(name, true);
        plan.begin = slotFor(name + std::string(syntax::kBeginWord), true);
        plan.end = slotFor(name + std::string(syntax::kEndWord), true);
        plan.begin->entries.push_back(i);
        plan.end->entries.push_back(i);
        break;
    }
  }
  std::vector<std::string_view> dollarNames;
  for (std::size_t entry : dollarEntry_) dollarNames.push_back(*plans_[entry].name);
  dollarNames_ = std::make_unique<NameTrie>(dollarNames);
  live_ = std::make_unique<EntrySet>(plans_.size());
}

void FastExpansion::clearIndex() {
  for (auto& slot : slots_) {
    slot.second.tokens.clear();
    slot.second.lazy.clear();
  }
  for (PrefixList& list : prefixLists_) list.tokens.clear();
  live_ = std::make_unique<EntrySet>(plans_.size());
  filedIn_.clear();
  taken_.clear();
}

ContextSlot* FastExpansion::slotFor(const std::string& run, bool ordered) {
  ContextSlot& slot = slots_[run];
  slot.ordered = slot.ordered || ordered;
  return &slot;
}

ContextSlot*& FastExpansion::filedIn(const Token* token) {
  if (token->slot >= filedIn_.size()) {
    filedIn_.resize(std::max<std::size_t>(token->slot + 1, 2 * filedIn_.size()), nullptr);
  }
  return filedIn_[token->slot];
}

// --- The index ---

void FastExpansion::file(Token* token, bool inMarkerContext) {
  dollarNames_->forEachPrefix(token->run(), [&](int dollarId) {
    PrefixList& list = prefixLists_[dollarId];
    list.tokens.push_back(token);
    if (list.tokens.size() == 1) updateLive(dollarEntry_[dollarId]);
  });
  if (!inMarkerContext) return;
  auto slot = slots_.find(std::string(token->run()));
  if (slot == slots_.end()) return;
  ContextSlot& filed = slot->second;
  filedIn(token) = &filed;
  const bool wasEmpty = filed.empty();
  if (filed.ordered) {
    filed.tokens.insert(token);
  } else {
    filed.lazy.push_back(token);
  }
  if (wasEmpty) {
    for (std::size_t entry : filed.entries) updateLive(entry);
  }
}

void FastExpansion::unfile(Token* token) {
  // Prefix lists let go lazily (see PrefixList). Most dollar tokens were
  // never filed in a context slot, and the table may not reach them.
  if (token->slot >= filedIn_.size()) return;
  ContextSlot*& note = filedIn_[token->slot];
  if (note == nullptr) return;
  ContextSlot* slot = note;
  note = nullptr;
  if (!slot->ordered) return;
  slot->tokens.erase(token);
  if (slot->tokens.empty()) {
    for (std::size_t entry : slot->entries) updateLive(entry);
  }
}

bool FastExpansion::holds(const Token* token, bool whole) const {
  if (whole) {
    // A dollar entry whose name starts the run has the token in its list,
    // which is then not empty, and so the entry is live; in the middle of a
    // sweep the list has been taken and is not yet complete again.
    bool listed = true;
    dollarNames_->forEachPrefix(token->run(), [&](int dollarId) {
      listed = listed && !prefixLists_[dollarId].tokens.empty() &&
               live_->contains(dollarEntry_[dollarId]);
    });
    if (!listed) return false;
  }
  const ContextSlot* note = token->slot < filedIn_.size() ? filedIn_[token->slot] : nullptr;
  auto slot = token->inMarkerContext ? slots_.find(std::string(token->run())) : slots_.end();
  if (slot == slots_.end()) return note == nullptr;
  if (note != &slot->second) return false;
  return !note->ordered || note->tokens.count(const_cast<Token*>(token)) == 1;
}

bool FastExpansion::hasWork(const EntryPlan& plan) const {
  switch (plan.value->kind) {
    case KindDollar:
      return !prefixLists_[plan.dollarId].tokens.empty();
    case KindMarker:
      return !plan.marker->empty();
    default:
      return !plan.begin->tokens.empty() && !plan.end->tokens.empty();
  }
}

void FastExpansion::updateLive(std::size_t entry) {
  if (hasWork(plans_[entry])) {
    live_->insert(entry);
  } else {
    live_->erase(entry);
  }
}

std::vector<Token*> FastExpansion::currentPrefixTokens(int dollarId) {
  // The tokens that still are dollar tokens of the page whose run starts with
  // the name, each once. The list is emptied: the sweep that follows replaces
  // them all, and every token it makes is filed anew. Their order does not
  // matter: each replacement takes the first bytes of one token, and what an
  // edit does next to it (a token before it taking name characters that now
  // follow it) leaves those bytes of every other token as they were.
  PrefixList& list = prefixLists_[dollarId];
  const std::string& name = *plans_[dollarEntry_[dollarId]].name;
  ++mark_;
  if (taken_.size() < page_->slotCount()) taken_.resize(page_->slotCount(), 0);
  std::vector<Token*> current;
  current.reserve(list.tokens.size());
  for (Token* token : list.tokens) {
    if (taken_[token->slot] == mark_) continue;
    if (token->alive && token->dollar && token->filed &&
        token->run().substr(0, name.size()) == name) {
      taken_[token->slot] = mark_;
      current.push_back(token);
    }
  }
  list.tokens.clear();
  return current;
}

// --- Passes ---

void FastExpansion::runPasses() {
  // The recursion of nested passes written out: `passes` holds, innermost
  // last, the entry position where each pass under way goes on. Each pass
  // asks the index for the next entry with work at every step, so work that
  // an earlier step made for a later entry is found.
  std::vector<std::size_t> passes{0};
  int64_t blockReplacements = 0;
  while (!passes.empty()) {
    if (page_ != nullptr) {
      // The "$" of the page change only when an entry acts: the next turn is
      // the first to see them.
      if (static_cast<int64_t>(page_->dollarCount()) > limits_.flatDollarForms) {
        goFlat();
      } else if (page_->tokenMemory() > std::max(limits_.tokenBytes, compactAt_)) {
        compact();
      }
    }
    std::size_t entry;
    bool replacedBlock;
    if (page_ != nullptr) {
      entry = live_->next(passes.back());
      if (entry == EntrySet::kNone) {
        // Each pass, nested ones included, ends by shortening runs of line feeds.
        page_->finishLineFeeds();
        page_->releaseFreedTokens();
        passes.pop_back();
        continue;
      }
      passes.back() = entry + 1;
      replacedBlock = act(entry);
      // A sweep may have gone on as one string.
      if (page_ != nullptr) page_->releaseFreedTokens();
    } else {
      // The flat page knows no index: every entry takes its turn.
      entry = passes.back();
      if (entry == plans_.size()) {
        shortenLineFeedRunsInFlatPage(flatPage_);
        passes.pop_back();
        continue;
      }
      passes.back() = entry + 1;
      replacedBlock = actOnFlatPage(entry);
    }
    if (!replacedBlock) continue;
    ++blockReplacements;
    if (static_cast<int64_t>(passes.size()) >= limits_.depth ||
        blockReplacements >= limits_.blockReplacements) {
      raiseNestingTooDeep(*plans_[entry].name);
    }
    passes.push_back(0);
  }
}

void FastExpansion::compact() {
  // Edits cut the page into ever more tokens (a chain of values, each
  // holding the next one's form, puts two tokens in at every step); the
  // page tokenised afresh has a token per "$" and one per stretch between.
  // The index is built anew with it: an entry has work afterwards exactly
  // when it had, but for lazy lists that held only stale tokens. The runs of
  // line feeds that the page has not shortened yet are noted by the new
  // page, and shortened at the end of the pass.
  std::string text = page_->text();
  page_.reset();
  clearIndex();
  page_ = std::make_unique<TokenPage>(std::move(text), *this, optionValues_.get());
  // It is tokenised again only once its tokens take twice what they take
  // now, and more than tokenBytes: a page that tokenising afresh does not
  // shrink (with limits other than the real ones) is not tokenised at every
  // step.
  compactAt_ = 2 * page_->tokenMemory();
}

void FastExpansion::goFlat() {
  flatPage_ = page_->text();
  page_.reset();
  clearIndex();
}

bool FastExpansion::actOnFlatPage(std::size_t entry) {
  const EntryPlan& plan = plans_[entry];
  // Every turn searches the whole page, and counts it from the first turn
  // that finds more "$" than limits_.flatDollarForms on. A page goes on as
  // one string only at such a turn or right before one, so the "$" are
  // counted here once or twice.
  if (!searchesCount_) {
    searchesCount_ = dollarsIn(flatPage_) > limits_.flatDollarForms;
  }
  if (searchesCount_) addSearch(static_cast<int64_t>(flatPage_.size()));
  const std::string& name = *plan.name;
  const int64_t replacementBytes = static_cast<int64_t>(plan.replacement.size());
  switch (plan.value->kind) {
    case KindDollar:
      // The flat steps check the page size before they replace; the work of
      // a step that passes it is checked right after, before anything else.
      addWork(replaceFormsInFlatPage(flatPage_, syntax::dollarForm(name), plan.replacement,
                                     limits_.pageBytes, pagePath_),
              replacementBytes);
      return false;
    case KindMarker:
      addWork(replaceFormsInFlatPage(flatPage_, syntax::marker(name), plan.replacement,
                                     limits_.pageBytes, pagePath_),
              replacementBytes);
      return false;
    default: {
      bool filledMarker;
      if (!replaceBlockInFlatPage(flatPage_, name, *plan.value, optionList_, limits_.pageBytes,
                                  pagePath_, filledMarker)) {
        return false;
      }
      addWork(1, filledMarker ? static_cast<int64_t>(plan.value->text.size()) : 0);
      return true;
    }
  }
}

bool FastExpansion::act(std::size_t entry) {
  EntryPlan& plan = plans_[entry];
  std::vector<Token*> tokens;
  switch (plan.value->kind) {
    case KindDollar:
      tokens = currentPrefixTokens(plan.dollarId);
      break;
    case KindMarker:
      tokens = currentMarkerTokens(*plan.marker);
      break;
    default:
      return replaceBlock(plan);
  }
  // A sweep that would leave more "$" than the page keeps tokens for is made
  // on the page as one string: the "$" are known before it, exactly (each
  // form or marker holds one, each replacement as many as its text).
  const int64_t dollars = static_cast<int64_t>(page_->dollarCount()) +
                          static_cast<int64_t>(tokens.size()) * (plan.replacementDollars - 1);
  if (dollars > limits_.flatDollarForms) {
    goFlat();
    return actOnFlatPage(entry);
  }
  if (plan.value->kind == KindDollar) {
    sweepDollarForms(plan, tokens);
  } else {
    sweepMarkers(plan, tokens);
  }
  return false;
}

void FastExpansion::checkSize(int64_t newSize) const {
  if (newSize > limits_.pageBytes) raisePageTooLarge(pagePath_);
}

void FastExpansion::addWork(int64_t steps, int64_t bytes) {
  work_ += steps * (bytes + kWorkPerStep);
  if (work_ > limits_.work) raisePageTooLarge(pagePath_);
}

void FastExpansion::addSearch(int64_t bytes) {
  work_ += bytes;
  if (work_ > limits_.work) raisePageTooLarge(pagePath_);
}

void FastExpansion::sweepDollarForms(EntryPlan& plan, const std::vector<Token*>& tokens) {
  // Exactly the matches of a literal replaceAll of "$" + name: a dollar form
  // cannot overlap another, and tokens that the sweep makes are not in the
  // list taken before it, so inserted text is never scanned again.
  const std::size_t formSize = plan.name->size() + 1;
  const int64_t growth =
      static_cast<int64_t>(plan.replacement.size()) - static_cast<int64_t>(formSize);
  checkSize(static_cast<int64_t>(page_->byteCount()) +
            static_cast<int64_t>(tokens.size()) * growth);
  addWork(static_cast<int64_t>(tokens.size()), static_cast<int64_t>(plan.replacement.size()));
  for (Token* token : tokens) {
    page_->replaceDollarForm(token, plan.name->size(), plan.preparedReplacement);
  }
  updateLive(&plan - plans_.data());
}

void FastExpansion::sweepMarkers(EntryPlan& plan, const std::vector<Token*>& tokens) {
  const std::size_t markerSize = plan.name->size() + syntax::kMarkerExtra;
  const int64_t growth =
      static_cast<int64_t>(plan.replacement.size()) - static_cast<int64_t>(markerSize);
  checkSize(static_cast<int64_t>(page_->byteCount()) +
            static_cast<int64_t>(tokens.size()) * growth);
  addWork(static_cast<int64_t>(tokens.size()), static_cast<int64_t>(plan.replacement.size()));
  for (Token* token : tokens) page_->replaceMarker(token, plan.preparedReplacement);
  updateLive(&plan - plans_.data());
}

std::vector<Token*> FastExpansion::currentMarkerTokens(ContextSlot& slot) {
  if (slot.ordered) return std::vector<Token*>(slot.tokens.begin(), slot.tokens.end());
  // As with a dollar sweep, the order does not matter: markers never overlap,
  // and replacing one leaves the bytes of every other as they were.
  ++mark_;
  if (taken_.size() < page_->slotCount()) taken_.resize(page_->slotCount(), 0);
  std::vector<Token*> current;
  current.reserve(slot.lazy.size());
  for (Token* token : slot.lazy) {
    if (taken_[token->slot] == mark_) continue;
    if (token->alive && token->dollar && token->filed && filedIn(token) == &slot) {
      taken_[token->slot] = mark_;
      current.push_back(token);
    }
  }
  slot.lazy.clear();
  return current;
}

bool FastExpansion::replaceBlock(EntryPlan& plan) {
  Token* begin = *plan.begin->tokens.begin();
  Token* end = *plan.end->tokens.begin();
  // An end marker before the begin marker leaves the entry without a block.
  if (end->label < begin->label) return false;
  const PlaceholderValue& value = *plan.value;
  if (value.origin == OriginDiscovered || page_->markersAdjacent(begin, end)) {
    addWork(1, 0);
    page_->replaceMarkedStretch(begin, end, kNothing);
    return true;
  }
  const std::size_t nameSize = plan.name->size();
  const int64_t pageSize = static_cast<int64_t>(page_->byteCount());
  // The block keeps its bytes: local edits, right to left, instead of
  // copying it. The first marker inside is filled first, as in the block
  // text.
  auto inside = plan.marker->tokens.upper_bound(begin->label);
  Token* marker =
      inside != plan.marker->tokens.end() && (*inside)->label < end->label ? *inside : nullptr;
  const int64_t markerBytes = marker != nullptr ? static_cast<int64_t>(value.text.size()) : 0;
  if (optionList_ != nullptr) {
    // Filtered in place: what the filter drops is known only once it has
    // run, and the page is checked then, before anything else happens. The
    // page the error leaves is never used.
    if (marker != nullptr) page_->replaceMarker(marker, plan.preparedText);
    page_->dropListedOptionLines(begin, end);
    page_->replaceMarker(end, kNothing);
    page_->replaceMarker(begin, kNothing);
    checkSize(static_cast<int64_t>(page_->byteCount()));
    addWork(1, markerBytes);
    return true;
  }
  int64_t newSize = pageSize - static_cast<int64_t>(2 * nameSize + syntax::kBeginMarkerExtra +
                                                    syntax::kEndMarkerExtra);
  if (marker != nullptr) {
    newSize += markerBytes - static_cast<int64_t>(nameSize + syntax::kMarkerExtra);
  }
  checkSize(newSize);
  addWork(1, markerBytes);
  page_->replaceMarker(end, kNothing);
  if (marker != nullptr) page_->replaceMarker(marker, plan.preparedText);
  page_->replaceMarker(begin, kNothing);
  return true;
}

}  // namespace

void expandTemplateWithin(const PlaceholderTable& table, std::string& pageText,
                          const ExpansionLimits& limits, const char* pagePath) {
  FastExpansion(table, limits, pagePath).expand(pageText);
}

void Generator::expandTemplate(const PlaceholderTable& table, std::string& pageText,
                               const char* pagePath) {
  expandTemplateWithin(table, pageText, kExpansionLimits, pagePath);
}
