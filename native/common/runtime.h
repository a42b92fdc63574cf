#pragma once

// The shared asynchronous runtime: one multi-threaded io_context per process,
// created on first use, with one worker per logical processor, plus a blocking
// pool. Every task of every role runs here.

#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <optional>
#include <type_traits>
#include <utility>

namespace obelin::rt {

namespace asio = boost::asio;

template <class T = void>
using Task = asio::awaitable<T>;
using Executor = asio::any_io_executor;
using Strand = asio::strand<asio::io_context::executor_type>;
using Clock = std::chrono::steady_clock;

asio::io_context& context();
asio::thread_pool& blockingPool();

// A fresh strand: tasks that race operations with `||` must run on one.
Strand newStrand();

// Writes "obelin: <what>: <reason>" for a task that ended with an exception.
void reportTaskFailure(const char* what, std::exception_ptr error) noexcept;

// Fire and forget. An exception escaping the task is reported on stderr, never swallowed.
template <class T>
void spawn(Task<T> task, const char* what = "task failed") {
  asio::co_spawn(newStrand(), std::move(task), [what](std::exception_ptr e, auto&&...) {
    if (e) reportTaskFailure(what, e);
  });
}

// Starts a task on its own strand and awaits its result from another task.
template <class T>
Task<T> spawnAwaited(Task<T> task) {
  return asio::co_spawn(newStrand(), std::move(task), asio::use_awaitable);
}

// Runs a task to completion from a thread that is not a worker, blocking it.
// Exceptions propagate to the caller.
template <class T>
T blockOn(Task<T> task) {
  std::future<T> done = asio::co_spawn(newStrand(), std::move(task), asio::use_future);
  return done.get();
}

Task<void> sleep(Clock::duration delay);

// Races the task against a timer; the loser is cancelled. Must run on a strand
// (every task started through spawn does). Never race a queue receive this way:
// a message in flight could be lost.
template <class T>
Task<std::optional<T>> withTimeout(Task<T> op, Clock::duration limit) {
  using namespace asio::experimental::awaitable_operators;
  asio::steady_timer timer(co_await asio::this_coro::executor, limit);
  auto result = co_await (std::move(op) || timer.async_wait(asio::use_awaitable));
  if (result.index() == 0) co_return std::move(std::get<0>(result));
  co_return std::nullopt;
}

// Same for a task without a value: true when it finished in time.
Task<bool> withTimeout(Task<void> op, Clock::duration limit);

// Runs blocking work on the blocking pool and resumes with its result.
template <class F>
auto onBlockingPool(F work) -> Task<std::invoke_result_t<F>> {
  using R = std::invoke_result_t<F>;
  co_return co_await asio::co_spawn(
      blockingPool(), [work = std::move(work)]() mutable -> Task<R> { co_return work(); },
      asio::use_awaitable);
}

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

// A bounded queue between threads and tasks. send waits while the queue is full.
template <class T>
class Queue {
 public:
  explicit Queue(std::size_t capacity) : channel_(context().get_executor(), capacity) {}

  bool trySend(T value) { return channel_.try_send(boost::system::error_code{}, std::move(value)); }

  // False once the queue is closed.
  Task<bool> send(T value) {
    auto [ec] = co_await channel_.async_send(boost::system::error_code{}, std::move(value),
                                             asio::as_tuple(asio::use_awaitable));
    co_return !ec;
  }

  // nullopt once the queue is closed (values still queued are dropped).
  Task<std::optional<T>> receive() {
    auto [ec, value] = co_await channel_.async_receive(asio::as_tuple(asio::use_awaitable));
    if (ec) co_return std::nullopt;
    co_return std::move(value);
  }

  void close() { channel_.close(); }
  bool isOpen() const { return channel_.is_open(); }

 private:
  asio::experimental::concurrent_channel<void(boost::system::error_code, T)> channel_;
};

}  // namespace obelin::rt
