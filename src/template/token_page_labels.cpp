// The relabelling of the token page's order labels (integers that increase
// along the list, so that two tokens compare by position in O(1)) when an
// insertion finds no room between its neighbours.
#include <cmath>

#include "template/token_page.h"

namespace {

// The share of a gap that new tokens packed to one side of it take.
constexpr uint64_t kPackedShare = 32;

// The most tokens an aligned label range of 2^level labels may hold before
// it is relabelled: a density that falls with the range's size keeps
// relabelling amortised logarithmic.
double densityLimit(int level) {
  return std::pow(2.0 / 1.3, level);
}

}  // namespace

void TokenPage::relabelAround(Token* before, Token* after, std::size_t count) {
  // Grows an aligned label range around the insertion until it is sparse
  // enough, then spreads the tokens in it evenly.
  Token* low = before;
  Token* high = after;
  std::size_t inside = count;
  for (int level = 1; level <= kLabelBits; ++level) {
    uint64_t width = uint64_t{1} << level;
    uint64_t base = before->label & ~(width - 1);
    uint64_t end = base + width;
    while (low != &head_ && low->label >= base) {
      low = low->prev;
      ++inside;
    }
    while (high != &tail_ && high->label < end) {
      high = high->next;
      ++inside;
    }
    if (inside + 1 > width) continue;
    if (level<kLabelBits&& static_cast<double>(inside)> densityLimit(level)) continue;
    uint64_t gap = width / (inside + 1);
    uint64_t label = base;
    for (Token* t = low->next; t != high; t = t->next) {
      label += gap;
      t->label = label;
    }
    return;
  }
}

// Labels of new tokens, given on every insertion.
void TokenPage::assignLabels(Token* first, Token* last) {
  std::size_t count = 1;
  for (Token* t = first; t != last; t = t->next) ++count;
  uint64_t low = first->prev->label;
  uint64_t high = last->next->label;
  if (high - low <= count) {
    relabelAround(first->prev, last->next, count);
    return;
  }
  uint64_t gap = (high - low) / (count + 1);
  uint64_t label = low;
  // The next edit most likely replaces a new dollar token. Where the new
  // tokens end in one and begin with none (a value "x $next", as in a chain
  // of values each holding the next one's form), the next insertion comes
  // right after them: they take labels close to the token before them and
  // leave most of the gap after. The mirror case leaves it before them. Even
  // spacing would leave a third of the gap, and a chain of insertions at one
  // place would need relabelling every few steps.
  const bool roomAfter = last->dollar && !first->dollar;
  const bool roomBefore = first->dollar && !last->dollar;
  if ((roomAfter || roomBefore) && gap >= kPackedShare) {
    gap /= kPackedShare;
    if (roomBefore) label = high - gap * (count + 1);
  }
  for (Token* t = first;; t = t->next) {
    label += gap;
    t->label = label;
    if (t == last) break;
  }
}
