#pragma once

// The shared asynchronous runtime: one multi-threaded io_context per process,
// created on first use, with one worker per logical processor, plus a blocking
// pool. Every task of every role runs here.

#include <boost/asio.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/experimental/concurrent_channel.hpp>
#include <chrono>
#include <exception>
#include <functional>
#include <future>
#include <memory>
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

// Starts `task` on `strand` and awaits its result; cancelling the awaiting task
// cancels it. The awaiting task's slot is not handed to co_spawn itself: this
// asio queues the cancellation for the other strand with a pointer into the
// handler that co_spawn keeps in that slot, which the awaiting task frees when
// it resumes, so a cancellation racing the task's end would run on freed
// memory. The signal here lives as long as anything queued for it.
template <class T>
Task<T> awaitOn(Strand strand, Task<T> task) {
  auto signal = std::make_shared<asio::cancellation_signal>();
  asio::cancellation_state state = co_await asio::this_coro::cancellation_state;
  auto slot = state.slot();
  if (slot.is_connected()) {
    slot.assign([signal, strand](asio::cancellation_type type) {
      asio::dispatch(strand, [signal, type] { signal->emit(type); });
    });
  }
  co_return co_await asio::co_spawn(
      strand, std::move(task), asio::bind_cancellation_slot(signal->slot(), asio::use_awaitable));
}

// Starts a task on its own strand and awaits its result from another task.
template <class T>
Task<T> spawnAwaited(Task<T> task) {
  return awaitOn(newStrand(), std::move(task));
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
  // Blocking work cannot be cancelled, so no cancellation is passed on (see awaitOn).
  co_return co_await asio::co_spawn(
      blockingPool(), [work = std::move(work)]() mutable -> Task<R> { co_return work(); },
      asio::bind_cancellation_slot(asio::cancellation_slot(), asio::use_awaitable));
}

}  // namespace obelin::rt
