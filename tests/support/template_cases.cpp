// The random expansion cases. They spell the page syntax out themselves (the
// marker texts, "IndexKihagy") rather than taking page_syntax.h, on purpose:
// the cases are written against the syntax as it is meant to be, and a
// mistake in the shared header must not shape the cases that would catch it.
#include "template_cases.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "template/expansion_reference.h"
#include "template/token_page.h"

namespace template_cases {

namespace {

const std::vector<std::string> kNames = {"a", "ab", "abc", "a_", "a_b", "a_begin", "a_end",
                                         "A", "a1", "b",   "x",  "xb",  "bc"};
const char* const kGlue[] = {"b", "c", "_", "1", "x", "e", "_begin", "_end", "egin", "nd"};
const char* const kBroken[] = {"<!--$a -->", "<!-- $a-->", "<!-- $a  -->",    "<!-- ", " -->",
                               "<!-- $",     "$",          "<!-- $b_begin-->"};
const char* const kOptionLines[] = {"<option value=\"v1\">one\n", "  <OPTION VALUE=\"v2\">two\n",
                                    "\t<option value=\"v3\" x>three\n", "<option value=\"v1\">"};
const char* const kPlain[] = {"x", "-", " ", "<", ">", "y\n", "\t"};
// Option elements whole, broken and in parts, for the filter-heavy cases:
// parts put side by side by an edit make an option start across a join.
const char* const kOptionParts[] = {"<option value=\"v1\">",
                                    "<OPTION VALUE=\"V2\">",
                                    "<Option value=\"v3\">",
                                    "<option value=\"\">",
                                    "<option value=\"v1\"",
                                    "<option value=\"v1\" >",
                                    "<option value=\"",
                                    "<opt",
                                    "ion value=\"",
                                    "<option val",
                                    "ue=\"v1\">",
                                    "v1\">",
                                    "<",
                                    "<option value=\"$a\">",
                                    "  ",
                                    "\t",
                                    "\n",
                                    "\n",
                                    "\r\n",
                                    "x"};
const char* const kFilterLists[] = {"v1", "v1 v2", "V2 v3", "", "v1  v2", "$a", "v3 v1", "v1 "};
const char* const kOptionLists[] = {"", "v1", "v1 v2", "v3", "V1 ", "v2"};
const PlaceholderKind kKinds[] = {KindDollar, KindDollar,  KindMarker,          KindMarker,
                                  KindBlock,  KindBlock,   KindBlockWithMarker, KindBlockWithMarker,
                                  KindAbsent, KindFileName};

// Picks numbers below a bound from some source of randomness.
template <typename Source>
class Drawer {
 public:
  explicit Drawer(Source& source) : source_(source) {}

  uint32_t below(uint32_t bound) { return source_.below(bound); }

  template <std::size_t N>
  const char* oneOf(const char* const (&items)[N]) {
    return items[below(N)];
  }
  // Mostly the names of the table's entries, so that forms meet entries.
  const std::string& name() {
    if (!focus_.empty() && below(3) != 0)
      return focus_[below(static_cast<uint32_t>(focus_.size()))];
    return kNames[below(static_cast<uint32_t>(kNames.size()))];
  }

  std::string text(int level, uint32_t maxPieces) {
    std::string bytes;
    const uint32_t pieces = below(maxPieces + 1);
    for (uint32_t i = 0; i < pieces; ++i) bytes += piece(level);
    return bytes;
  }

  std::string piece(int level) {
    switch (below(15)) {
      case 13:
        // Marker context around what an edit may change or remove.
        if (level < 2) return "<!-- $" + name() + text(level + 1, 2) + " -->";
        return "<!-- $" + name() + "$" + name() + " -->";
      case 14:
        if (level < 2) return "<!-- " + text(level + 1, 2) + " -->";
        return "$" + name() + "$" + name();
      case 0:
      case 1:
        return "$" + name();
      case 2:
        return "<!-- $" + name() + " -->";
      case 3:
        return "<!-- $" + name() + "_begin -->";
      case 4:
        return "<!-- $" + name() + "_end -->";
      case 5:
        if (level < 2) {
          const std::string& n = name();
          return "<!-- $" + n + "_begin -->" + text(level + 1, 3) + "<!-- $" + n + "_end -->";
        }
        return "$" + name();
      case 6:
        return oneOf(kGlue);
      case 7:
        return std::string(1 + below(5), '\n');
      case 8:
        return oneOf(kOptionLines);
      case 9:
        return oneOf(kBroken);
      case 10:
        return std::string(1, '\0');
      default:
        return oneOf(kPlain);
    }
  }

  // A block replaced early starts a nested pass in which a later dollar entry
  // brings in the block of an entry between them, with runs of line feeds:
  // the shape in which the moment of shortening line feeds shows through the
  // option filter.
  Case drawNestedBlocks() {
    Case c;
    // Three distinct names, however few bytes a fuzzer's input has left.
    std::vector<std::string> left = kNames;
    std::vector<std::string> three;
    while (three.size() < 3) {
      const uint32_t at = below(static_cast<uint32_t>(left.size()));
      three.push_back(left[at]);
      left.erase(left.begin() + at);
    }
    std::sort(three.begin(), three.end());
    focus_ = three;
    const std::string& first = three[0];
    const std::string& middle = three[1];
    const std::string& last = three[2];
    insertIfAbsent(c.table, "IndexKihagy",
                   PlaceholderValue(oneOf(kOptionLists), KindDollar, OriginConfigured));
    insertIfAbsent(c.table, first,
                   PlaceholderValue(text(1, 2), kKinds[4 + below(4)], OriginConfigured));
    insertIfAbsent(c.table, middle,
                   PlaceholderValue(text(1, 2), kKinds[4 + below(4)], OriginConfigured));
    const std::string value = text(1, 2) + "<!-- $" + middle + "_begin -->" + text(1, 3) +
                              std::string(below(5), '\n') + text(1, 2) + "<!-- $" + middle +
                              "_end -->" + text(1, 2);
    insertIfAbsent(c.table, last, PlaceholderValue(value, KindDollar, OriginConfigured));
    c.templateText = text(1, 2) + "<!-- $" + first + "_begin -->" + text(1, 3) + "<!-- $" + first +
                     "_end -->" + text(1, 2) + "$" + last + text(1, 3);
    c.limits = {20, 40, 4000};
    if (below(3) == 0) c.limits.tokenBytes = static_cast<int64_t>(sizeof(Token)) * (2 + below(60));
    if (below(4) == 0) c.limits.flatDollarForms = below(20);
    return c;
  }

  std::string optionText(int level, uint32_t maxPieces) {
    std::string bytes;
    const uint32_t pieces = below(maxPieces + 1);
    for (uint32_t i = 0; i < pieces; ++i) {
      switch (below(8)) {
        case 0:
          bytes += piece(level);
          break;
        case 1:
          bytes += "$" + name();
          break;
        case 2:
          bytes += "<!-- $" + name() + " -->";
          break;
        case 3:
          if (level < 2) {
            const std::string& n = name();
            bytes +=
                "<!-- $" + n + "_begin -->" + optionText(level + 1, 4) + "<!-- $" + n + "_end -->";
            break;
          }
          [[fallthrough]];
        default:
          bytes += oneOf(kOptionParts);
          break;
      }
    }
    return bytes;
  }

  // Kept blocks full of option lines under an active option list: lines at
  // the block's ends, with and without a final line feed, option starts made
  // by joins, values that bring blocks and option lines in, and blocks that
  // re-create themselves.
  Case drawFilterHeavy() {
    Case c;
    const uint32_t entries = 1 + below(4);
    for (uint32_t i = 0; i < entries; ++i) focus_.push_back(name());
    insertIfAbsent(c.table, "IndexKihagy",
                   PlaceholderValue(oneOf(kFilterLists), KindDollar, OriginConfigured));
    for (const std::string& n : focus_) {
      const PlaceholderKind kind = kKinds[below(8)];
      const PlaceholderOrigin origin = below(6) == 0 ? OriginDiscovered : OriginConfigured;
      std::string value = optionText(1, 3);
      if (below(3) == 0) {
        value +=
            "<!-- $" + name() + "_begin -->" + optionText(1, 3) + "<!-- $" + name() + "_end -->";
      }
      insertIfAbsent(c.table, n, PlaceholderValue(value, kind, origin));
    }
    c.templateText = optionText(0, 10);
    c.limits.depth = static_cast<int32_t>(2 + below(12));
    c.limits.blockReplacements = 2 + below(16);
    c.limits.pageBytes = below(4) == 0 ? 40 + below(300) : 6000;
    if (below(8) == 0) c.limits.work = 64 + below(1500);
    if (below(5) == 0) c.limits.tokenBytes = static_cast<int64_t>(sizeof(Token)) * (2 + below(80));
    if (below(5) == 0) c.limits.flatDollarForms = below(30);
    return c;
  }

  // Values that each hold the next entry's form, in key order, so that one
  // pass follows the chain, and values that double their own form while a
  // block starts nested passes: the shapes whose cost once grew faster than
  // the page.
  Case drawChains() {
    Case c;
    std::vector<std::string> sorted = kNames;
    std::sort(sorted.begin(), sorted.end());
    const uint32_t length = 2 + below(5);
    const uint32_t from = below(static_cast<uint32_t>(sorted.size() - length + 1));
    std::vector<std::string> chain(sorted.begin() + from, sorted.begin() + from + length);
    focus_ = chain;
    for (uint32_t i = 0; i < length; ++i) {
      const std::string& next = chain[(i + 1) % length];
      std::string value = oneOf(kPlain) + std::string("$") + next;
      PlaceholderKind kind = KindDollar;
      switch (below(6)) {
        case 0:
          value = "$" + chain[i] + "$" + chain[i];  // doubles
          break;
        case 1:
          value += "<!-- $" + name() + "_begin --><!-- $" + name() + "_end -->";
          break;
        case 2:
          kind = KindMarker;
          value = "x<!-- $" + next + " -->";
          break;
        default:
          break;
      }
      insertIfAbsent(c.table, chain[i], PlaceholderValue(value, kind, OriginConfigured));
    }
    // A block that starts nested passes, kept or removed.
    const std::string& block = kNames[below(static_cast<uint32_t>(kNames.size()))];
    insertIfAbsent(c.table, block,
                   PlaceholderValue("", below(2) == 0 ? KindBlock : KindBlockWithMarker,
                                    below(2) == 0 ? OriginConfigured : OriginDiscovered));
    if (below(3) == 0) {
      insertIfAbsent(c.table, "IndexKihagy",
                     PlaceholderValue(oneOf(kFilterLists), KindDollar, OriginConfigured));
    }
    const uint32_t starts = 1 + below(4);
    for (uint32_t i = 0; i < starts; ++i) c.templateText += "$" + chain[0] + oneOf(kPlain);
    c.templateText += "<!-- $" + block + "_begin -->" + text(1, 3) + "<!-- $" + block + "_end -->";
    c.templateText += text(1, 3);
    c.limits.depth = static_cast<int32_t>(2 + below(10));
    c.limits.blockReplacements = 2 + below(12);
    c.limits.pageBytes = below(3) == 0 ? 40 + below(400) : 6000;
    if (below(4) == 0) c.limits.work = 64 + below(3000);
    if (below(4) == 0) c.limits.tokenBytes = static_cast<int64_t>(sizeof(Token)) * (2 + below(80));
    if (below(4) == 0) c.limits.flatDollarForms = below(30);
    return c;
  }

  // A dollar value that holds a kept block's markers and its own dollar
  // form, over a template with the block and several of the form: every
  // nested pass puts the block in again at each form, so the page grows by
  // the value at every pass and its "$" with it. Small limits of "$" make the
  // page go on as one string, where every turn counts the page's bytes.
  Case drawSelfFeeding() {
    Case c;
    std::vector<std::string> left = kNames;
    std::vector<std::string> two;
    while (two.size() < 2) {
      const uint32_t at = below(static_cast<uint32_t>(left.size()));
      two.push_back(left[at]);
      left.erase(left.begin() + at);
    }
    focus_ = two;
    const std::string& form = two[0];
    const std::string& block = two[1];
    const std::string begin = "<!-- $" + block + "_begin -->";
    const std::string end = "<!-- $" + block + "_end -->";
    const std::string value = std::string(below(2) == 0 ? "$" : "") + begin + text(1, 2) + "$$" +
                              form + oneOf(kPlain) + "$ " + text(1, 1) + "$" + end;
    insertIfAbsent(c.table, form, PlaceholderValue(value, KindDollar, OriginConfigured));
    insertIfAbsent(c.table, block,
                   PlaceholderValue(text(1, 1), below(3) == 0 ? KindBlockWithMarker : KindBlock,
                                    below(6) == 0 ? OriginDiscovered : OriginConfigured));
    if (below(4) == 0) {
      insertIfAbsent(c.table, "IndexKihagy",
                     PlaceholderValue(oneOf(kFilterLists), KindDollar, OriginConfigured));
    }
    c.templateText = begin + text(1, 1) + end;
    const uint32_t forms = 1 + below(10);
    for (uint32_t i = 0; i < forms; ++i) c.templateText += "$" + form;
    c.templateText += text(1, 2);
    c.limits.depth = static_cast<int32_t>(2 + below(40));
    c.limits.blockReplacements = 2 + below(60);
    c.limits.pageBytes = below(3) == 0 ? 100 + below(2000) : 30000;
    if (below(3) == 0) c.limits.work = 64 + below(30000);
    if (below(2) == 0) c.limits.flatDollarForms = below(80);
    if (below(4) == 0) c.limits.tokenBytes = static_cast<int64_t>(sizeof(Token)) * (2 + below(80));
    return c;
  }

  Case drawCase() {
    const uint32_t shape = below(20);
    if (shape < 2) return drawNestedBlocks();
    if (shape < 5) return drawFilterHeavy();
    if (shape < 7) return drawChains();
    if (shape < 8) return drawSelfFeeding();
    Case c;
    const uint32_t entries = below(7);
    for (uint32_t i = 0; i < entries; ++i) focus_.push_back(name());
    for (const std::string& n : focus_) {
      const PlaceholderKind kind = kKinds[below(10)];
      const PlaceholderOrigin origin = below(4) == 0 ? OriginDiscovered : OriginConfigured;
      std::string value = text(0, 4);
      // Values that bring whole blocks in make passes nest, some of them
      // without end.
      if (below(3) == 0)
        value += "<!-- $" + name() + "_begin -->" + text(1, 2) + "<!-- $" + name() + "_end -->";
      insertIfAbsent(c.table, n, PlaceholderValue(value, kind, origin));
    }
    if (below(2) == 0) {
      const PlaceholderOrigin origin = below(5) == 0 ? OriginDiscovered : OriginConfigured;
      insertIfAbsent(c.table, "IndexKihagy",
                     PlaceholderValue(oneOf(kOptionLists), KindDollar, origin));
    }
    c.templateText = text(0, 12);
    c.limits.depth = static_cast<int32_t>(2 + below(8));
    c.limits.blockReplacements = 2 + below(10);
    c.limits.pageBytes = below(3) == 0 ? 20 + below(200) : 4000;
    // Some cases reach the work bound.
    if (below(8) == 0) c.limits.work = 64 + below(1500);
    // Some cases are tokenised afresh after a few tokens, some go on as one
    // string once they hold a few "$".
    if (below(4) == 0) c.limits.tokenBytes = static_cast<int64_t>(sizeof(Token)) * (2 + below(60));
    if (below(4) == 0) c.limits.flatDollarForms = below(20);
    return c;
  }

 private:
  Source& source_;
  std::vector<std::string> focus_;
};

struct XorShift {
  uint64_t& state;
  uint32_t below(uint32_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return static_cast<uint32_t>((state >> 11) % bound);
  }
};

struct ByteSource {
  const uint8_t* data;
  std::size_t size;
  std::size_t at = 0;
  uint32_t below(uint32_t bound) {
    uint32_t value = at < size ? data[at] : 0;
    ++at;
    if (bound > 256) value = value << 8 | (at < size ? data[at++] : 0);
    return value % bound;
  }
};

Outcome expandWith(const Case& c, bool fast) {
  Outcome outcome;
  outcome.page = c.templateText;
  try {
    if (fast) {
      expandTemplateWithin(c.table, outcome.page, c.limits, "p.html");
    } else {
      expandTemplateReference(c.table, outcome.page, c.limits, "p.html");
    }
  } catch (const std::logic_error& e) {
    outcome.page.clear();
    outcome.error = e.what();
  }
  return outcome;
}

}  // namespace

Case Generator::next() {
  XorShift source{state_};
  return Drawer<XorShift>(source).drawCase();
}

Case caseFromBytes(const uint8_t* data, std::size_t size) {
  ByteSource source{data, size};
  return Drawer<ByteSource>(source).drawCase();
}

Outcome expandFast(const Case& c) {
  return expandWith(c, true);
}

Outcome expandByReference(const Case& c) {
  return expandWith(c, false);
}

const std::vector<std::string>& names() {
  return kNames;
}

std::string escaped(const std::string& bytes) {
  std::string shown = "\"";
  for (unsigned char b : bytes) {
    if (b == '\n') {
      shown += "\\n";
    } else if (b == '"' || b == '\\') {
      shown += '\\';
      shown += static_cast<char>(b);
    } else if (b >= 0x20 && b < 0x7f) {
      shown += static_cast<char>(b);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", b);
      shown += hex;
    }
  }
  return shown + "\"";
}

std::string describe(const Case& c) {
  std::string text;
  for (const auto& [name, value] : c.table) {
    text += "  " + name + " kind " + std::to_string(value.kind) + " origin " +
            std::to_string(value.origin) + " text " + escaped(value.text) + "\n";
  }
  text += "  template " + escaped(c.templateText) + "\n";
  text += "  limits depth " + std::to_string(c.limits.depth) + ", blocks " +
          std::to_string(c.limits.blockReplacements) + ", bytes " +
          std::to_string(c.limits.pageBytes) + ", work " + std::to_string(c.limits.work) +
          ", token bytes " + std::to_string(c.limits.tokenBytes) + ", flat past " +
          std::to_string(c.limits.flatDollarForms) + " \"$\"\n";
  return text;
}

}  // namespace template_cases
