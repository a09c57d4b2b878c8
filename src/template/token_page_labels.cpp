// The relabelling of the token page's order labels (integers that increase
// along the list, so that two tokens compare by position in O(1)) when an
// insertion finds no room between its neighbours.
#include <cmath>

#include "template/token_page.h"

namespace {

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
