/*
 * Holds one token in a channel with room for one: acquiring takes it out, and destroying the Held
 * puts it back for the next waiter.
 */
#pragma once

// A lock that tasks wait for without blocking a thread.

#include "runtime.h"

namespace obelin::rt {

class AsyncLock {
 public:
  AsyncLock() : token_(context().get_executor(), 1) {
    token_.try_send(boost::system::error_code{});
  }

  class Held {
   public:
    explicit Held(AsyncLock& lock) : lock_(&lock) {}
    // The moved-from Held is left null, so the token goes back only once.
    Held(Held&& other) noexcept : lock_(std::exchange(other.lock_, nullptr)) {}
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    Held& operator=(Held&&) = delete;
    ~Held() {
      if (lock_) lock_->token_.try_send(boost::system::error_code{});
    }

   private:
    AsyncLock* lock_;
  };

  Task<Held> acquire() {
    co_await token_.async_receive(asio::use_awaitable);
    co_return Held(*this);
  }

 private:
  asio::experimental::concurrent_channel<void(boost::system::error_code)> token_;
};

}  // namespace obelin::rt
