// Many patterns looked for in one pass over a text, for the stylesheet
// searches that would otherwise read the whole stylesheet once per required
// block: an Aho–Corasick automaton over the patterns.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// Stretches of a text, each [first, second), in text order, none overlapping.
using TextSpans = std::vector<std::pair<std::size_t, std::size_t>>;

// True when one of `spans` holds `position`.
bool insideSpan(const TextSpans& spans, std::size_t position);

class PatternSearch {
 public:
  explicit PatternSearch(const std::vector<std::string>& patterns);
  ~PatternSearch();
  PatternSearch(const PatternSearch&) = delete;
  PatternSearch& operator=(const PatternSearch&) = delete;

  // Whether the occurrence of a pattern of `length` bytes at `position` counts.
  using Accept = std::function<bool(std::size_t position, std::size_t length)>;

  // For each pattern, in the order given, the position of its first
  // occurrence that lies wholly inside one of `spans` of `text` and that
  // `accept` takes (without `accept`, every one); npos where none does, and
  // always for the empty pattern. Equal patterns get the same answer, so
  // `accept` must judge an occurrence by its position and length alone.
  //
  // One pass over the spans: the work grows with their length, the patterns'
  // length and the occurrences that `accept` refuses while their pattern has
  // none accepted yet.
  std::vector<std::size_t> firstIn(const std::string& text, const TextSpans& spans,
                                   const Accept& accept = nullptr) const;

  // The automaton, numbered with the narrowest index that counts its nodes
  // (pattern_search.cpp).
  class Automaton;

 private:
  std::unique_ptr<const Automaton> automaton_;
};
