#include "text/input_prefetch.h"

#include <algorithm>
#include <system_error>
#include <utility>

#include "text/text_files.h"

InputPrefetch::InputPrefetch(unsigned threads, std::size_t limit)
    : limit_(limit), wanted_(threads) {}

void InputPrefetch::startThreads() {
  // A run of one variant never reads ahead, and starts no thread.
  started_ = true;
  threads_.reserve(wanted_);
  try {
    for (unsigned i = 0; i < wanted_; ++i) threads_.emplace_back([this] { work(); });
  } catch (const std::system_error&) {
    // Fewer threads read ahead; with none, nothing is, and the run reads
    // every file itself.
  }
}

InputPrefetch::~InputPrefetch() {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

unsigned InputPrefetch::threadsForMachine() {
  const unsigned cores = std::thread::hardware_concurrency();
  // Reading a variant's templates takes a fraction of the time that making
  // its pages takes: two threads keep ahead, and each holds a reading's
  // buffer of its own.
  return cores < 2 ? 0 : std::min(cores - 1, 2u);
}

void InputPrefetch::readAhead(const std::string& path, std::int64_t variant, Make make) {
  {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!started_) startThreads();
    if (stopping_ || threads_.empty() || heldBytes_ > limit_) return;
    const auto [found, added] = entries_.try_emplace(path);
    if (!added) return;
    found->second.variant = variant;
    found->second.make = std::move(make);
    queue_.push_back(path);
  }
  changed_.notify_one();
}

bool InputPrefetch::take(const std::string& path, const platform::FileIdentity& identity,
                         std::shared_ptr<const std::string>& text, Made& made, bool& heldNoByte) {
  std::unique_lock<std::mutex> lock(mutex_);
  const auto found = entries_.find(path);
  if (found == entries_.end()) return false;
  Entry& entry = found->second;
  // The caller reads what nobody began to read: waiting would gain nothing.
  if (entry.state == State::Queued) {
    entries_.erase(found);
    return false;
  }
  changed_.wait(lock, [&entry] { return entry.state != State::Reading; });
  const bool usable = entry.state == State::Done && entry.identified &&
                      entry.identity == identity && forgotten_.count(identity) == 0;
  if (entry.text != nullptr) heldBytes_ -= entry.text->size();
  if (usable) {
    text = std::move(entry.text);
    made = std::move(entry.made);
    heldNoByte = entry.heldNoByte;
  }
  entries_.erase(found);
  return usable;
}

void InputPrefetch::forget(const platform::FileIdentity& identity) {
  const std::lock_guard<std::mutex> lock(mutex_);
  forgotten_.insert(identity);
}

void InputPrefetch::dropBefore(std::int64_t variant) {
  const std::lock_guard<std::mutex> lock(mutex_);
  for (auto it = entries_.begin(); it != entries_.end();) {
    const State state = it->second.state;
    if (it->second.variant >= variant || state == State::Reading) {
      ++it;
      continue;
    }
    if (it->second.text != nullptr) heldBytes_ -= it->second.text->size();
    it = entries_.erase(it);
  }
}

void InputPrefetch::waitForReadings() {
  std::unique_lock<std::mutex> lock(mutex_);
  changed_.wait(lock, [this] { return queue_.empty() && reading_ == 0; });
}

void InputPrefetch::work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
    if (stopping_) return;
    const std::string path = std::move(queue_.front());
    queue_.pop_front();
    const auto found = entries_.find(path);
    // The entry may have been taken or dropped before its turn.
    if (found == entries_.end() || found->second.state != State::Queued) {
      changed_.notify_all();
      continue;
    }
    found->second.state = State::Reading;
    ++reading_;
    lock.unlock();
    read(found);
    lock.lock();
    --reading_;
    changed_.notify_all();
  }
}

void InputPrefetch::read(Entries::iterator found) {
  // Only this thread touches the entry while it is Reading; the map's other
  // entries may come and go meanwhile, which leaves it where it is.
  const std::string& path = found->first;
  Entry& entry = found->second;
  std::string text;
  platform::FileIdentity identity;
  bool identified = false;
  bool heldNoByte = false;
  bool read = false;
  try {
    const std::lock_guard<std::mutex> hold(files_);
    text = readTextFromDisk(path.c_str(), identity, identified, &heldNoByte);
    read = true;
  } catch (...) {
    // The run reads the file itself, and meets what went wrong then.
  }
  std::shared_ptr<const std::string> shared;
  Made made;
  if (read) {
    shared = std::make_shared<const std::string>(std::move(text));
    try {
      if (entry.make) made = entry.make(*shared);
    } catch (...) {
      // What could not be made is made by the taker.
    }
  }
  const std::lock_guard<std::mutex> lock(mutex_);
  if (!read) {
    entry.state = State::Failed;
    return;
  }
  entry.identity = identity;
  entry.identified = identified;
  entry.heldNoByte = heldNoByte;
  heldBytes_ += shared->size();
  entry.text = std::move(shared);
  entry.made = std::move(made);
  entry.state = State::Done;
}
