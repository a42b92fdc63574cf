#pragma once

// An unbounded first-in first-out queue: any thread may push, one task
// receives. Receiving is safe to cancel (a value is only taken once the task
// has resumed), so it may be raced against a timer.

#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "runtime.h"

namespace obelin::rt {

template <class T>
class AsyncQueue {
 public:
  AsyncQueue() : doorbell_(context().get_executor(), 1) {}

  // False when the queue is already closed; the value is then dropped.
  bool push(T value) {
    {
      std::lock_guard lock(mutex_);
      if (closed_) return false;
      items_.push_back(std::move(value));
    }
    ring();
    return true;
  }

  // Values already queued can still be received; further pushes fail.
  void close() {
    {
      std::lock_guard lock(mutex_);
      closed_ = true;
    }
    ring();
  }

  bool isClosed() const {
    std::lock_guard lock(mutex_);
    return closed_;
  }

  // The next value without waiting; nullopt when none is queued.
  std::optional<T> tryReceive() {
    std::lock_guard lock(mutex_);
    if (items_.empty()) return std::nullopt;
    T value = std::move(items_.front());
    items_.pop_front();
    return value;
  }

  // Every value queued so far, without waiting.
  std::deque<T> takeAll() {
    std::lock_guard lock(mutex_);
    return std::exchange(items_, {});
  }

  // nullopt once the queue is closed and empty.
  Task<std::optional<T>> receive() {
    for (;;) {
      std::optional<T> value;
      bool closed = false;
      {
        std::lock_guard lock(mutex_);
        if (!items_.empty()) {
          value.emplace(std::move(items_.front()));
          items_.pop_front();
        }
        closed = closed_;
      }
      if (value || closed) co_return value;
      co_await doorbell_.async_receive(asio::as_tuple(asio::use_awaitable));
    }
  }

 private:
  void ring() { doorbell_.try_send(boost::system::error_code{}); }

  mutable std::mutex mutex_;
  std::deque<T> items_;
  bool closed_ = false;
  asio::experimental::concurrent_channel<void(boost::system::error_code)> doorbell_;
};

}  // namespace obelin::rt
