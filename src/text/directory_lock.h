// One run at a time per output directory: the lock a run holds on its output
// directory from before its first variant to its end.
#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

#include "platform/platform.h"

// How long a run waits for a lock that another run holds, when it tells the
// user that it waits, and how often it tries again: after 5 ms at first, the
// pause doubling up to `poll`, so that a short run ahead costs little more
// than itself, and a long one a try every `poll`.
struct LockWaiting {
  std::chrono::milliseconds limit{60000};
  std::chrono::milliseconds noticeAfter{1000};
  std::chrono::milliseconds poll{50};
};

// The waiting of a run: a limit of 60 seconds, unless the environment
// variable VARNOK_TEST_LOCK_WAIT_MS is set to a number of milliseconds. That
// variable is a test hook, so that the tests of a held lock need not wait a
// minute; it is read only when set, and a value that is no number is ignored.
LockWaiting runLockWaiting();

// Takes the exclusive lock on `directory` and holds it for its lifetime. While
// another run holds it, tries again (see LockWaiting); once it has waited
// `waiting.noticeAfter`, prints "varnok: notice: waiting for another run on "
// + directory + "\r\n" on `err` once, unless `quiet`; once it has waited
// `waiting.limit`, raises the program's error "foglalt: " + directory. Where
// no lock can be had (the directory is missing or cannot be opened, or its
// file system refuses locks) it holds nothing and says nothing: the run goes
// on as it would without it.
class DirectoryLock {
 public:
  DirectoryLock(const std::string& directory, std::ostream& err, bool quiet,
                const LockWaiting& waiting = runLockWaiting());
  ~DirectoryLock();
  DirectoryLock(const DirectoryLock&) = delete;
  DirectoryLock& operator=(const DirectoryLock&) = delete;

  // True while the lock is this run's; false where none could be had.
  bool held() const { return lock_.held; }

 private:
  platform::DirectoryLockHandle lock_;
};
