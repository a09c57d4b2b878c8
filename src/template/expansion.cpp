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

#include "generator.h"
#include "template/fast_expansion.h"

namespace fast_expansion {

void FastExpansion::planEntries(const PlaceholderTable& table) {
  auto found = table.find(kOptionListName);
  if (found != table.end() && found->second.origin == OriginConfigured) {
    optionList_ = &found->second;
    optionValues_ = std::make_unique<OptionValues>(OptionValues::listed(optionList_->text));
  }
  // Entries that can never act are left out; the others keep their key order.
  plans_.reserve(table.size());
  for (const auto& [name, value] : table) {
    if (value.kind < KindDollar || value.kind > KindBlock || name == kOptionListName) continue;
    EntryPlan& plan = plans_.emplace_back();
    plan.name = &name;
    plan.value = &value;
    if (value.origin == OriginConfigured) plan.replacement = value.text.c_str();
  }
  std::vector<std::string_view> dollarNames;
  // Each marker or block entry takes one slot or three; none moves after.
  slots_.reserve(3 * plans_.size());
  std::string run;
  for (std::size_t i = 0; i < plans_.size(); ++i) {
    EntryPlan& plan = plans_[i];
    const std::string& name = *plan.name;
    switch (plan.value->kind) {
      case KindDollar:
        plan.dollarId = static_cast<int>(prefixLists_.size());
        prefixLists_.emplace_back();
        dollarEntry_.push_back(i);
        dollarNames.push_back(name);
        break;
      case KindMarker:
        plan.marker = slotFor(name, false);
        plan.marker->addEntry(i);
        break;
      default:
        // The marker inside a kept block does not decide whether the entry
        // has work; only the two block markers do.
        plan.marker = slotFor(name, true);
        run.assign(name).append(syntax::kBeginWord);
        plan.begin = slotFor(run, true);
        run.assign(name).append(syntax::kEndWord);
        plan.end = slotFor(run, true);
        plan.begin->addEntry(i);
        plan.end->addEntry(i);
        break;
    }
  }
  dollarNames_ = std::make_unique<NameTrie>(dollarNames);
  // Most runs of a page are the names of its entries.
  runNotes_.reserve(plans_.size() + 64);
  live_ = std::make_unique<EntrySet>(plans_.size());
}

EntryPlan& FastExpansion::prepare(std::size_t entry) {
  EntryPlan& plan = plans_[entry];
  if (plan.prepared) return plan;
  plan.prepared = true;
  plan.preparedReplacement = prepareText(plan.replacement, optionValues_.get());
  plan.replacementDollars = dollarsIn(plan.replacement);
  if (plan.value->kind == KindBlock || plan.value->kind == KindBlockWithMarker) {
    plan.preparedText = prepareText(plan.value->text, optionValues_.get());
  }
  return plan;
}

void FastExpansion::clearIndex() {
  for (ContextSlot& slot : slots_) {
    slot.tokens.clear();
    slot.lazy.clear();
  }
  for (PrefixList& list : prefixLists_) list.tokens.clear();
  live_ = std::make_unique<EntrySet>(plans_.size());
  filedIn_.clear();
}

ContextSlot* FastExpansion::slotFor(std::string_view run, bool ordered) {
  const uint64_t hash = NameTable::hashOf(run);
  ContextSlot* slot = slotOf(run, hash);
  if (slot == nullptr) {
    slotRuns_.add(run, hash, static_cast<int32_t>(slots_.size()));
    slot = &slots_.emplace_back();
  }
  slot->ordered = slot->ordered || ordered;
  return slot;
}

ContextSlot* FastExpansion::slotOf(std::string_view run, uint64_t hash) const {
  const int32_t number = slotRuns_.find(run, hash);
  return number < 0 ? nullptr : const_cast<ContextSlot*>(&slots_[static_cast<std::size_t>(number)]);
}

ContextSlot*& FastExpansion::filedIn(const Token* token) {
  if (token->slot >= filedIn_.size()) {
    // A page's first chunk of tokens at once.
    filedIn_.resize(std::max<std::size_t>({token->slot + 1, 2 * filedIn_.size(), 1024}), nullptr);
  }
  return filedIn_[token->slot];
}

// --- The index ---

const RunNotes::Note* FastExpansion::noteOf(std::string_view run) {
  const RunNotes::Note* note = runNotes_.last(run);
  if (note != nullptr) return note;
  const uint64_t hash = NameTable::hashOf(run);
  note = runNotes_.find(run, hash);
  if (note != nullptr) return note;
  idsOfRun_.clear();
  dollarNames_->forEachPrefix(run, [&](int dollarId) { idsOfRun_.push_back(dollarId); });
  return runNotes_.add(run, hash, idsOfRun_, slotOf(run, hash));
}

void FastExpansion::file(Token* token, bool inMarkerContext) {
  auto fileInList = [&](int dollarId) {
    PrefixList& list = prefixLists_[dollarId];
    list.tokens.push_back({token, token->filing});
    if (list.tokens.size() == 1) updateLive(dollarEntry_[dollarId]);
  };
  const RunNotes::Note* note = noteOf(token->run());
  if (note == nullptr) {
    // Past the notes' bound: the run is looked up afresh.
    dollarNames_->forEachPrefix(token->run(), fileInList);
    if (!inMarkerContext) return;
    ContextSlot* slot = slotOf(token->run(), NameTable::hashOf(token->run()));
    if (slot != nullptr) fileInSlot(token, *slot);
    return;
  }
  const int* ids = runNotes_.dollarIds() + note->firstId;
  for (uint32_t i = 0; i < note->idCount; ++i) fileInList(ids[i]);
  if (inMarkerContext && note->slot != nullptr) fileInSlot(token, *note->slot);
}

void FastExpansion::fileInSlot(Token* token, ContextSlot& filed) {
  filedIn(token) = &filed;
  const bool wasEmpty = filed.empty();
  if (filed.ordered) {
    filed.tokens.insert(token);
  } else {
    filed.lazy.push_back({token, token->filing});
  }
  if (wasEmpty) {
    filed.forEachEntry([&](std::size_t entry) { updateLive(entry); });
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
    slot->forEachEntry([&](std::size_t entry) { updateLive(entry); });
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
  const ContextSlot* slot =
      token->inMarkerContext ? slotOf(token->run(), NameTable::hashOf(token->run())) : nullptr;
  if (slot == nullptr) return note == nullptr;
  if (note != slot) return false;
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
  // the name, each once: the notes that hold. The list is emptied: the sweep that follows replaces
  // them all, and every token it makes is filed anew. Their order does not
  // matter: each replacement takes the first bytes of one token, and what an
  // edit does next to it (a token before it taking name characters that now
  // follow it) leaves those bytes of every other token as they were.
  PrefixList& list = prefixLists_[dollarId];
  std::vector<Token*> current;
  current.reserve(list.tokens.size());
  for (const FiledToken& filed : list.tokens) {
    if (filed.holds()) current.push_back(filed.token);
  }
  list.tokens.clear();
  return current;
}

}  // namespace fast_expansion

using fast_expansion::FastExpansion;

void expandTemplateInto(const PlaceholderTable& table, std::string_view templateText,
                        std::string& page, const ExpansionLimits& limits, const char* pagePath) {
  FastExpansion(table, limits, pagePath).expand(templateText, page);
}

void expandTemplateWithin(const PlaceholderTable& table, std::string& pageText,
                          const ExpansionLimits& limits, const char* pagePath) {
  // The new page is made beside the old text, which it reads.
  std::string page;
  expandTemplateInto(table, pageText, page, limits, pagePath);
  pageText.swap(page);
}

void Generator::expandTemplate(const PlaceholderTable& table, std::string& pageText,
                               const char* pagePath) {
  expandTemplateWithin(table, pageText, kExpansionLimits, pagePath);
}

void Generator::expandTemplateInto(const PlaceholderTable& table, const std::string& templateText,
                                   std::string& page, const char* pagePath) {
  ::expandTemplateInto(table, templateText, page, kExpansionLimits, pagePath);
}
