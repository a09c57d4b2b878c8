#include "run/page_expansions.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <system_error>
#include <utility>

#include "run/page_findings.h"
#include "text/charset_declaration.h"
#include "text/string_utils.h"

namespace {

// True when `page` holds a byte from 80 to FF.
bool holdsEightBitByte(const std::string& page) {
  return asciiRunEnd(page, 0) != page.size();
}

// The threads that make pages, started once for the run: a variant's pages
// are handed to threads that are there already, whose memory holds the last
// variant's pages and can take the next ones'.
class PageThreads {
 public:
  explicit PageThreads(std::size_t count) {
    try {
      for (std::size_t i = 0; i < count; ++i) threads_.emplace_back([this] { serve(); });
    } catch (const std::system_error&) {
      // Fewer threads make pages; with none, the writer makes them all.
    }
  }
  ~PageThreads() {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    ready_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  std::size_t size() const { return threads_.size(); }

  // Runs `task` on one of the threads, once one is free.
  void run(std::function<void()> task) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      tasks_.push_back(std::move(task));
    }
    ready_.notify_one();
  }

 private:
  void serve() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ready_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      if (tasks_.empty()) return;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }

  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

const std::size_t kMostThreads = 3;

// The run's page threads: as many as threadsFor may ask for on this machine.
PageThreads& pageThreads() {
  static PageThreads threads(PageExpansions::threadsFor(kMostThreads + 1));
  return threads;
}

}  // namespace

PageExpansions::PageExpansions(std::vector<Page> pages, const ExpansionLimits& limits,
                               unsigned threads)
    : limits_(limits) {
  slots_.reserve(pages.size());
  for (Page& page : pages) slots_.push_back(Slot{std::move(page), State::Waiting, {}, {}});
  limits_.abandoned = &abandoned_;
  if (slots_.size() < 2 || threads == 0) return;
  PageThreads& pool = pageThreads();
  const std::size_t helpers = std::min({std::size_t{threads}, slots_.size() - 1, pool.size()});
  helpers_ = helpers;
  for (std::size_t i = 0; i < helpers; ++i) {
    pool.run([this] {
      work();
      const std::lock_guard<std::mutex> lock(mutex_);
      --helpers_;
      done_.notify_all();
    });
  }
}

PageExpansions::~PageExpansions() {
  abandoned_.store(true, std::memory_order_relaxed);
  std::unique_lock<std::mutex> lock(mutex_);
  done_.wait(lock, [this] { return helpers_ == 0; });
}

unsigned PageExpansions::threadsFor(std::size_t pages) {
  if (pages < 2) return 0;
  const unsigned cores = std::thread::hardware_concurrency();
  if (cores < 2) return 0;
  // Each thread holds a page's memory of its own: three keep a real site's
  // writer fed within the memory a run may take.
  const std::size_t most = std::min<std::size_t>(cores - 1, kMostThreads);
  return static_cast<unsigned>(std::min(most, pages - 1));
}

PageExpansions::Expanded PageExpansions::take(std::size_t index) {
  if (claim(index)) make(index);
  std::unique_lock<std::mutex> lock(mutex_);
  Slot& slot = slots_[index];
  done_.wait(lock, [&slot] { return slot.state == State::Done; });
  if (slot.error) std::rethrow_exception(slot.error);
  return std::move(slot.made);
}

bool PageExpansions::claim(std::size_t index) {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (slots_[index].state != State::Waiting) return false;
  slots_[index].state = State::Begun;
  return true;
}

std::size_t PageExpansions::claimFrom(std::size_t from) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (std::size_t i = from; i < slots_.size(); ++i) {
    if (slots_[i].state == State::Waiting) {
      slots_[i].state = State::Begun;
      return i;
    }
  }
  return slots_.size();
}

void PageExpansions::make(std::size_t index) {
  Slot& slot = slots_[index];
  const Page& page = slot.page;
  Expanded made;
  std::exception_ptr error;
  try {
    expandTemplateInto(*page.table, page.templateText, made.text, limits_, page.path.c_str());
    if (page.toUtf8) made.declaresCharset = rewriteDeclaredCharsetsToUtf8(made.text);
    if (page.judgeOld) made.old = judgeOldPage(page.path.c_str(), made.text);
    if (page.findUnstable) made.unstableLine = findUnstableLine(made.text);
    made.holdsEightBitByte = holdsEightBitByte(made.text);
  } catch (...) {
    error = std::current_exception();
  }
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    slot.made = std::move(made);
    slot.error = std::move(error);
    slot.state = State::Done;
  }
  done_.notify_all();
}

void PageExpansions::work() {
  std::size_t next = 0;
  while (!abandoned_.load(std::memory_order_relaxed)) {
    next = claimFrom(next);
    if (next == slots_.size()) return;
    make(next);
  }
}
