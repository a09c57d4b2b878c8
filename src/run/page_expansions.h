// The pages of one variant expanded ahead of their writing. Expansion is a
// pure function of a language's table and template (it reads nothing else
// and says nothing), so the languages' pages are made side by side on
// worker threads while the caller takes them one by one, in the order of
// the languages, and writes each: every line printed and every file written
// comes in the order and with the bytes of one page after the other. So
// are the steps after it that only read: the rewriting of a UTF-8 page's
// declared charsets, and the judging of the file the page will replace.
//
// A page's error is raised where the caller takes that page, after the
// pages before it were taken; the pages after it are abandoned (their
// expansion stops at its next step of work) and never seen.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tables.h"
#include "template/expansion.h"
#include "text/text_files.h"

class PageExpansions {
 public:
  // What a page is made of: its language's table and template, which stay
  // untouched until every page is taken or the PageExpansions is gone, and
  // the path its errors name.
  struct Page {
    const PlaceholderTable* table;
    std::string_view templateText;
    std::string path;
    // The page is written in UTF-8: every charset it declares becomes utf-8
    // (rewriteDeclaredCharsetsToUtf8).
    bool toUtf8 = false;
    // The file at `path` is judged against the page (judgeOldPage).
    bool judgeOld = false;
    // The page's first line that reading back would change is looked for
    // (findUnstableLine).
    bool findUnstable = false;
  };

  // A page made.
  struct Expanded {
    std::string text;
    // False where, under toUtf8, the page declares no charset.
    bool declaresCharset = true;
    OldPage old;  // judgeOld: what the file at the page's path held
    // findUnstable: where that line starts; else std::string::npos.
    std::size_t unstableLine = std::string::npos;
    // The page holds a byte from 80 to FF.
    bool holdsEightBitByte = false;
  };

  // Starts making `pages` within `limits`, with at most `threads` of the
  // run's page threads beside the caller's (none for a single page: the
  // caller makes it when it takes it).
  PageExpansions(std::vector<Page> pages, const ExpansionLimits& limits, unsigned threads);
  // Abandons the pages not taken and waits for the threads to leave them.
  ~PageExpansions();
  PageExpansions(const PageExpansions&) = delete;
  PageExpansions& operator=(const PageExpansions&) = delete;

  // The text of page `index` (taken once each, in increasing order), made
  // here when no thread has begun it; raises its error.
  Expanded take(std::size_t index);

  // The threads worth starting beside the caller for `pages` pages on this
  // machine.
  static unsigned threadsFor(std::size_t pages);

 private:
  enum class State { Waiting, Begun, Done };
  struct Slot {
    Page page;
    State state = State::Waiting;
    Expanded made;
    std::exception_ptr error;
  };

  // Begins page `index` when it waits; true when it did.
  bool claim(std::size_t index);
  // Begins the first waiting page at or after `from`; returns its index, or
  // the number of pages when none waits.
  std::size_t claimFrom(std::size_t from);
  void make(std::size_t index);
  void work();

  std::vector<Slot> slots_;
  ExpansionLimits limits_;
  std::atomic<bool> abandoned_{false};
  std::mutex mutex_;
  // Signalled when a page is done, and when a helper has gone.
  std::condition_variable done_;
  std::size_t helpers_ = 0;  // the threads of the run working here
};
