#include "text/directory_lock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "platform/platform.h"
#include "test_helpers.h"

namespace {

using std::chrono::milliseconds;

// Holds the lock on a directory from another thread, as another run would:
// a thread that holds a lock may take it again on some platforms, another
// thread may not on any.
class OtherHolder {
 public:
  explicit OtherHolder(const std::string& directory) {
    thread_ = std::thread([this, directory] {
      platform::DirectoryLockHandle lock;
      taken_.set_value(platform::tryLockDirectory(directory.c_str(), lock));
      release_.get_future().wait();
      platform::unlockDirectory(lock);
    });
    outcome_ = taken_.get_future().get();
  }
  ~OtherHolder() {
    if (releaser_.joinable()) releaser_.join();
    release();
    thread_.join();
  }

  platform::LockOutcome outcome() const { return outcome_; }

  // Releases the lock after `delay`, meanwhile the test goes on.
  void releaseAfter(milliseconds delay) {
    releaser_ = std::thread([this, delay] {
      std::this_thread::sleep_for(delay);
      release();
    });
  }

 private:
  void release() {
    std::call_once(released_, [this] { release_.set_value(); });
  }

  std::promise<platform::LockOutcome> taken_;
  std::promise<void> release_;
  std::once_flag released_;
  std::thread thread_;
  std::thread releaser_;
  platform::LockOutcome outcome_ = platform::LockUnavailable;
};

// Quick limits, so that a held lock costs a test a fraction of a second.
LockWaiting quickly(int limit, int noticeAfter) {
  LockWaiting waiting;
  waiting.limit = milliseconds(limit);
  waiting.noticeAfter = milliseconds(noticeAfter);
  waiting.poll = milliseconds(5);
  return waiting;
}

class DirectoryLockTest : public TempDirTest {};

}  // namespace

TEST_F(DirectoryLockTest, TakesAFreeDirectoryAndReleasesIt) {
  makeDir("www");
  {
    DirectoryLock lock("www", err, false, quickly(0, 0));
    EXPECT_TRUE(lock.held());
    OtherHolder other("www");
    EXPECT_EQ(platform::LockHeldByAnother, other.outcome());
  }
  OtherHolder after("www");
  EXPECT_EQ(platform::LockAcquired, after.outcome());
  EXPECT_EQ("", err.str());
}

TEST_F(DirectoryLockTest, OneDirectoryUnderEverySpelling) {
  makeDir("www/sub");
  const std::string separator(1, platform::pathSeparator());
  DirectoryLock lock("www", err, false, quickly(0, 0));
  ASSERT_TRUE(lock.held());
  for (const std::string& spelling :
       {"." + separator + "www", "www" + separator, "www" + separator + "sub" + separator + ".."}) {
    OtherHolder other(spelling);
    EXPECT_EQ(platform::LockHeldByAnother, other.outcome()) << spelling;
  }
  // A directory inside it is a directory of its own.
  OtherHolder inner("www" + separator + "sub");
  EXPECT_EQ(platform::LockAcquired, inner.outcome());
}

TEST_F(DirectoryLockTest, NoLockWhereNoneCanBeHad) {
  writeFile("file", "x");
  for (const char* path : {"missing", "file", ""}) {
    DirectoryLock lock(path, err, false, quickly(0, 0));
    EXPECT_FALSE(lock.held()) << path;
    platform::DirectoryLockHandle handle;
    EXPECT_EQ(platform::LockUnavailable, platform::tryLockDirectory(path, handle)) << path;
    EXPECT_FALSE(handle.held);
  }
  EXPECT_EQ("", err.str());
}

TEST_F(DirectoryLockTest, HeldByAnotherRunEndsInTheError) {
  makeDir("www");
  OtherHolder other("www");
  ASSERT_EQ(platform::LockAcquired, other.outcome());
  struct {
    int limit, noticeAfter;
    bool quiet;
    const char* printed;
  } cases[] = {
      {200, 50, false, "varnok: notice: waiting for another run on www\r\n"},  // once only
      {200, 50, true, ""},     // -quiet leaves the notice out
      {100, 1000, false, ""},  // the limit comes before the notice
      {0, 0, false, ""},       // no waiting at all
  };
  for (const auto& c : cases) {
    std::ostringstream printed;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ("foglalt: www", errorOf([&] {
                DirectoryLock lock("www", printed, c.quiet, quickly(c.limit, c.noticeAfter));
              }));
    const auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, milliseconds(c.limit)) << c.limit;
    EXPECT_EQ(c.printed, printed.str()) << c.limit << " " << c.quiet;
  }
}

TEST_F(DirectoryLockTest, ALockReleasedInTimeIsTaken) {
  makeDir("www");
  OtherHolder other("www");
  ASSERT_EQ(platform::LockAcquired, other.outcome());
  other.releaseAfter(milliseconds(150));
  DirectoryLock lock("www", err, false, quickly(10000, 50));
  EXPECT_TRUE(lock.held());
  EXPECT_EQ("varnok: notice: waiting for another run on www\r\n", err.str());
}

TEST(RunLockWaiting, TheTestHookSetsTheLimit) {
  // putenv keeps the text it is given, so every text here is static.
  static char unset[] = "VARNOK_TEST_LOCK_WAIT_MS=";
  static char shorter[] = "VARNOK_TEST_LOCK_WAIT_MS=1500";
  static char zero[] = "VARNOK_TEST_LOCK_WAIT_MS=0";
  static char noNumber[] = "VARNOK_TEST_LOCK_WAIT_MS=2s";
  static char huge[] = "VARNOK_TEST_LOCK_WAIT_MS=99999999999999999999999";
  struct {
    char* setting;
    long long limit;
  } cases[] = {
      {unset, 60000}, {shorter, 1500}, {zero, 0}, {noNumber, 60000}, {huge, 86400000},
  };
  for (const auto& c : cases) {
    ASSERT_EQ(0, putenv(c.setting));
    LockWaiting waiting = runLockWaiting();
    EXPECT_EQ(c.limit, waiting.limit.count()) << c.setting;
    EXPECT_EQ(1000, waiting.noticeAfter.count());
  }
  putenv(unset);
}
