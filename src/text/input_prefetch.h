// Input files read ahead of the run, on threads of their own: while one
// variant is made, the next variant's templates are read from disk and
// normalised (readTextFromDisk), so that the run finds their texts ready
// when it comes to them.
//
// What is read ahead is only ever a guess, taken or left: the run asks for
// a path's text as it always does (Generator::readPrepared), and takes the
// text read ahead only where the file it finds at that path is the one that
// was read, and where the run has not written or removed that file since
// the reading began. Anything else, a reading that failed included, is read
// again as before, so what the run reads, prints and writes is what it
// would have been without. (A file that someone else changes during the run
// may be read as it was or as it is, as always.) Nothing here prints.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform.h"
#include "text/utf8_input.h"

class InputPrefetch {
 public:
  // What a reading ahead made of a text besides, on its thread, for the one
  // who takes the text: under -utf8 the text as a template is decided
  // (decideInputText), its decision and its UTF-8 text where that differs
  // from the text read; and anything else the maker makes (a template's
  // index), which may point into either text.
  struct Made {
    bool decided = false;
    DecidedEncoding encoding = DecidedUtf8;
    std::shared_ptr<const std::string> utf8;
    std::shared_ptr<void> more;
  };
  using Make = std::function<Made(const std::string& text)>;

  // Reads ahead on up to `threads` threads, started with the first reading
  // asked for, holding at most `limit` bytes of texts that nobody took yet.
  InputPrefetch(unsigned threads, std::size_t limit);
  // Stops reading ahead and waits for the readings under way.
  ~InputPrefetch();
  InputPrefetch(const InputPrefetch&) = delete;
  InputPrefetch& operator=(const InputPrefetch&) = delete;

  // Reads the file at `path` ahead, for the variant `variant`, unless it is
  // read ahead already; with `make`, makes what it makes of the text once
  // read.
  void readAhead(const std::string& path, std::int64_t variant, Make make = {});

  // The text of `path` read ahead, normalised as readTextFromDisk gives it:
  // true, with `text`, what `make` made of it (or none) and whether the file
  // held no byte, when the reading found the file `identity` and the run has
  // not written or removed that file since. Waits for a reading of `path`
  // under way; a reading that has not begun is left to the caller. A text is
  // taken once.
  bool take(const std::string& path, const platform::FileIdentity& identity,
            std::shared_ptr<const std::string>& text, Made& made, bool& heldNoByte);

  // The run writes, replaces or removes the file `identity`: no text read
  // of it before is taken any more.
  void forget(const platform::FileIdentity& identity);

  // Drops the texts read ahead for variants before `variant`, which the run
  // has passed.
  void dropBefore(std::int64_t variant);

  // Waits until every reading asked for so far has ended.
  void waitForReadings();

  // Held while a reading ahead has a file open, and by the run while it
  // replaces or removes a file: on Windows a file that is open cannot be
  // replaced or removed, and a reading ahead must never make the run's own
  // write fail.
  std::unique_lock<std::mutex> holdFiles() { return std::unique_lock<std::mutex>(files_); }

  // The threads worth reading ahead with on this machine: none on one core.
  static unsigned threadsForMachine();

 private:
  enum class State { Queued, Reading, Done, Failed };
  struct Entry {
    State state = State::Queued;
    std::int64_t variant = 0;
    Make make;
    std::shared_ptr<const std::string> text;
    Made made;
    platform::FileIdentity identity;
    bool identified = false;
    bool heldNoByte = false;
  };
  using Entries = std::map<std::string, Entry>;

  // Starts the threads, under the lock.
  void startThreads();
  void work();
  // Reads the entry at `found` (its state Reading), without the lock.
  void read(Entries::iterator found);

  const std::size_t limit_;
  std::mutex mutex_;
  std::mutex files_;  // holdFiles
  std::condition_variable changed_;
  Entries entries_;
  std::deque<std::string> queue_;  // the paths of the entries Queued, and of dropped ones
  std::set<platform::FileIdentity> forgotten_;
  std::size_t heldBytes_ = 0;
  std::size_t reading_ = 0;  // entries Reading
  bool stopping_ = false;
  const unsigned wanted_;  // the threads to start
  bool started_ = false;
  std::vector<std::thread> threads_;
};
