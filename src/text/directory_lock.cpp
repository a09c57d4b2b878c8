#include "text/directory_lock.h"

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <stdexcept>
#include <thread>

#include "program_error.h"
#include "text/messages.h"

namespace {

const char kWaitHook[] = "VARNOK_TEST_LOCK_WAIT_MS";

// A day is far beyond any test; longer values are taken as a day.
const unsigned long long kLongestHookWait = 24ull * 60 * 60 * 1000;

}  // namespace

LockWaiting runLockWaiting() {
  LockWaiting waiting;
  // The test hook: the one environment variable the program reads.
  const char* hook = std::getenv(kWaitHook);
  if (hook == nullptr || *hook == '\0') return waiting;
  unsigned long long milliseconds = 0;
  for (const char* c = hook; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return waiting;
    milliseconds = std::min(kLongestHookWait, milliseconds * 10 + static_cast<unsigned>(*c - '0'));
  }
  waiting.limit = std::chrono::milliseconds(milliseconds);
  return waiting;
}

DirectoryLock::DirectoryLock(const std::string& directory, std::ostream& err, bool quiet,
                             const LockWaiting& waiting) {
  using Clock = std::chrono::steady_clock;
  const Clock::time_point start = Clock::now();
  // The lock is given the error stream alone, where its notice goes.
  const Messages messages(err, err, quiet);
  bool noticed = false;
  std::chrono::milliseconds pause(5);
  for (;;) {
    if (platform::tryLockDirectory(directory.c_str(), lock_) != platform::LockHeldByAnother) return;
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    if (waited >= waiting.limit) throw ProgramError("foglalt: " + directory);
    if (!noticed && waited >= waiting.noticeAfter) {
      noticed = true;
      messages.say(MessageKind::WaitNotice, "waiting for another run on " + directory);
    }
    // Woken in time for the notice and for the limit, not only at the polls.
    pause = std::min(pause, waiting.poll);
    auto sleep = std::min(pause, waiting.limit - waited);
    if (!noticed) sleep = std::min(sleep, waiting.noticeAfter - waited);
    std::this_thread::sleep_for(std::max(sleep, std::chrono::milliseconds(1)));
    pause *= 2;
  }
}

DirectoryLock::~DirectoryLock() {
  platform::unlockDirectory(lock_);
}
