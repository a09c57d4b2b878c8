// Template expansion with explicit bounds on its nested passes and on the
// page's size. Generator::expandTemplate is this expansion with
// kExpansionLimits.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "tables.h"

// Every block replacement starts a nested pass over all entries; a value text
// that re-creates the block it fills would nest without end, and one that
// holds its own marker twice doubles the page at every pass. Expansion stops
// with the program's error instead once a nested pass would reach `depth`
// (the outermost pass being depth 0), once the block replacements of one page
// reach `blockReplacements`, once the page text would grow past `pageBytes`,
// or once the page's work would pass `work`.
//
// The work is counted on what every engine of the order of work does alike,
// so that the literal reference takes the same limit: a sweep of an entry's
// dollar form or marker that makes n replacements with a text of r bytes adds
// n × (r + 64); a block replacement adds m + 64, m the bytes put in for the
// block's marker (0 when it has none). A step is checked before it is made,
// in the order page size, work, nesting. No real page comes near the bound:
// the page's forms and blocks each count once, with their bytes.
//
// Expansion works on a token page, which costs up to some ten times the
// page's bytes. Once its tokens take more than `tokenBytes` of memory, the
// page is tokenised afresh, which merges the pieces that edits have cut. At
// the first turn of an entry that finds more than `flatDollarForms` "$" on
// the page (only a value that multiplies the page gets there), expansion
// goes on with the page as one string (flat_steps.h), whose memory is the
// page's bytes: tokenised afresh, a page of no more "$" than that takes no
// more than `tokenBytes`. On one string every turn of an entry searches
// the whole page, so from that turn on every turn of a dollar, marker or
// block entry adds the page's size in bytes to the work before its step, in
// every engine alike: such a page ends at the bound instead of searching
// for minutes. The results are the same either way.
//
// A page expanded ahead of its use may turn out not to be wanted: once
// `abandoned` (when given) reads true, the next step of work raises
// ExpansionAbandoned instead of going on.
struct ExpansionLimits {
  int32_t depth;
  int64_t blockReplacements;
  int64_t pageBytes;
  int64_t work = int64_t{1} << 30;
  int64_t tokenBytes = int64_t{1} << 26;
  int64_t flatDollarForms = int64_t{1} << 19;
  const std::atomic<bool>* abandoned = nullptr;
};

// Raised by a step of work once ExpansionLimits::abandoned is set: the page
// is not finished and nobody will read it.
struct ExpansionAbandoned {};

// What one step adds to the work (see ExpansionLimits).
constexpr int64_t kWorkPerStep = 64;

constexpr ExpansionLimits kExpansionLimits{10000, 1000000, int64_t{1} << 26};

// Expands `pageText` in place with the entries of `table`, as
// Generator::expandTemplate does, within `limits`. Raises
// "tul mely beagyazas: " + the name of the entry whose block replacement
// reached a nesting limit, and "tul nagy lap: " + `pagePath` when the page
// text would exceed limits.pageBytes (a template already larger fails at
// once) or its work would pass limits.work. Entry names are empty or made of name characters, as in
// every table that the configuration reader and discovery build.
void expandTemplateWithin(const PlaceholderTable& table, std::string& pageText,
                          const ExpansionLimits& limits, const char* pagePath);
// The same, as the page of `templateText`, which is read and not copied, in
// `page`, whose memory is taken again and which must not hold the template;
// after an error `page` holds anything.
void expandTemplateInto(const PlaceholderTable& table, std::string_view templateText,
                        std::string& page, const ExpansionLimits& limits, const char* pagePath);
