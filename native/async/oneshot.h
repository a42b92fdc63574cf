#pragma once

#include <atomic>
#include <optional>

#include "runtime.h"

namespace obelin::rt {

// One value, sent once from any thread, awaited by one task.
template <class T>
class Oneshot {
 public:
  Oneshot() : channel_(context().get_executor(), 1) {}

  // False when a value was already sent or the receiver closed it.
  bool send(T value) {
    if (sent_.exchange(true)) return false;
    return channel_.try_send(boost::system::error_code{}, std::move(value));
  }

  // nullopt when closed before a value arrived.
  Task<std::optional<T>> receive() {
    auto [ec, value] = co_await channel_.async_receive(asio::as_tuple(asio::use_awaitable));
    if (ec) co_return std::nullopt;
    co_return std::move(value);
  }

  void close() { channel_.close(); }

 private:
  std::atomic<bool> sent_{false};
  asio::experimental::concurrent_channel<void(boost::system::error_code, T)> channel_;
};

}  // namespace obelin::rt
