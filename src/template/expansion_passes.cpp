// The passes of the fast expansion engine: the turns of the entries, the
// sweeps of dollar forms and markers, the block replacements, and the page
// that goes on as one string.
#include "template/fast_expansion.h"

namespace fast_expansion {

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
  compacted_ = std::move(text);
  page_ = std::make_unique<TokenPage>(compacted_, *this, optionValues_.get());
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
  const EntryPlan& plan = prepare(entry);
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
  EntryPlan& plan = prepare(entry);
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
  stopIfAbandoned();
}

void FastExpansion::addSearch(int64_t bytes) {
  work_ += bytes;
  if (work_ > limits_.work) raisePageTooLarge(pagePath_);
  stopIfAbandoned();
}

void FastExpansion::stopIfAbandoned() const {
  if (limits_.abandoned != nullptr && limits_.abandoned->load(std::memory_order_relaxed)) {
    throw ExpansionAbandoned{};
  }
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
  std::vector<Token*> current;
  current.reserve(slot.lazy.size());
  for (const FiledToken& filed : slot.lazy) {
    if (filed.holds()) current.push_back(filed.token);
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

}  // namespace fast_expansion
