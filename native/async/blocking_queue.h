#pragma once

// A first-in first-out queue for an ordinary thread that blocks while it
// waits (the writers of standard output).

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

namespace obelin::rt {

template <class T>
class BlockingQueue {
 public:
  bool push(T value) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      items_.push_back(std::move(value));
    }
    ready_.notify_one();
    return true;
  }

  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ready_.notify_all();
  }

  // Everything queued, waiting while empty; empty once closed and drained.
  std::deque<T> takeAll() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [this] { return closed_ || !items_.empty(); });
    return std::exchange(items_, {});
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<T> items_;
  bool closed_ = false;
};

}  // namespace obelin::rt
