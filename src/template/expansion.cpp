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

}  // namespace fast_expansion

using fast_expansion::FastExpansion;

void expandTemplateWithin(const PlaceholderTable& table, std::string& pageText,
                          const ExpansionLimits& limits, const char* pagePath) {
  FastExpansion(table, limits, pagePath).expand(pageText);
}

void Generator::expandTemplate(const PlaceholderTable& table, std::string& pageText,
                               const char* pagePath) {
  expandTemplateWithin(table, pageText, kExpansionLimits, pagePath);
}
