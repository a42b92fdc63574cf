/*
 * Exercises the coroutine runtime: blockOn as the bridge from a plain thread into a Task,
 * withTimeout, Oneshot and Queue for passing values, spawn for detached work and the blocking
 * pool. Tests pair a short delay with a much longer one, so a result shows which side won without
 * depending on exact timing. The test thread blocks until the awaited Task is done, which keeps
 * its locals alive for the coroutines that refer to them.
 */
#include "runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

namespace obelin::rt {
namespace {

using namespace std::chrono_literals;

Task<int> answerAfter(Clock::duration delay, int value) {
  co_await sleep(delay);
  co_return value;
}

TEST(Runtime, BlockOnReturnsTheTaskResult) {
  EXPECT_EQ(blockOn(answerAfter(1ms, 42)), 42);
}

TEST(Runtime, BlockOnPropagatesExceptions) {
  auto failing = []() -> Task<int> {
    co_await sleep(1ms);
    throw std::runtime_error("boom");
  };
  EXPECT_THROW(blockOn(failing()), std::runtime_error);
}

TEST(Runtime, TimeoutCancelsTheSlowSide) {
  auto outcome = blockOn([]() -> Task<std::pair<std::optional<int>, std::optional<int>>> {
    // 10 s of work against a 20 ms limit gives nullopt; the next line turns the odds round, 1 ms
    // against 5 s, and gives the value.
    auto slow = co_await withTimeout(answerAfter(10s, 1), 20ms);
    auto fast = co_await withTimeout(answerAfter(1ms, 2), 5s);
    co_return std::pair{slow, fast};
  }());
  EXPECT_FALSE(outcome.first.has_value());
  EXPECT_EQ(outcome.second, 2);
}

TEST(Runtime, VoidTimeoutReportsWhetherItFinished) {
  auto outcome = blockOn([]() -> Task<std::pair<bool, bool>> {
    const bool late = co_await withTimeout(sleep(10s), 10ms);
    const bool early = co_await withTimeout(sleep(1ms), 5s);
    co_return std::pair{late, early};
  }());
  EXPECT_FALSE(outcome.first);
  EXPECT_TRUE(outcome.second);
}

TEST(Runtime, OneshotCarriesAValueFromAnotherThread) {
  Oneshot<std::string> reply;
  std::thread sender([&] {
    std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(reply.send("hello"));
    // A Oneshot takes one value: a second send reports false and leaves the first in place.
    EXPECT_FALSE(reply.send("again"));
  });
  EXPECT_EQ(blockOn(reply.receive()), "hello");
  sender.join();
}

TEST(Runtime, ClosedOneshotWakesTheReceiver) {
  Oneshot<int> reply;
  std::thread closer([&] {
    std::this_thread::sleep_for(5ms);
    reply.close();
  });
  EXPECT_EQ(blockOn(reply.receive()), std::nullopt);
  closer.join();
}

TEST(Runtime, QueueKeepsOrderAndEndsOnClose) {
  // Room for 4 while 10 values are sent, so the sender depends on the consumer to make progress.
  Queue<int> queue(4);
  // A spawned coroutine outlives its lambda: pass what it uses as parameters.
  spawn([](Queue<int>& q) -> Task<void> {
    for (int i = 1; i <= 10; ++i) co_await q.send(i);
    q.close();
  }(queue));
  // This lambda may capture by reference: the temporary lives until blockOn returns, and by then
  // the coroutine has finished.
  auto received = blockOn([&]() -> Task<std::vector<int>> {
    std::vector<int> got;
    while (auto v = co_await queue.receive()) got.push_back(*v);
    co_return got;
  }());
  // Closing drops what is still queued, so the consumer sees a prefix in order.
  ASSERT_FALSE(received.empty());
  // The first value is 1, so index i must hold i + 1; a gap or a swap breaks the match.
  for (std::size_t i = 0; i < received.size(); ++i) EXPECT_EQ(received[i], int(i) + 1);
}

TEST(Runtime, SpawnedTasksRunConcurrently) {
  std::atomic<int> done{0};
  Oneshot<bool> all;
  for (int i = 0; i < 50; ++i) {
    spawn([](std::atomic<int>& count, Oneshot<bool>& finished) -> Task<void> {
      co_await sleep(100ms);
      // The atomic increment gives each task a different count, so exactly one of them sees 50 and
      // sends.
      if (++count == 50) finished.send(true);
    }(done, all));
  }
  const auto start = Clock::now();
  EXPECT_EQ(blockOn(all.receive()), true);
  EXPECT_LT(Clock::now() - start, 3s);  // one after another they would take 5 s
}

TEST(Runtime, BlockingPoolRunsOffTheWorkers) {
  const auto main = std::this_thread::get_id();
  auto id = blockOn([]() -> Task<std::thread::id> {
    co_return co_await onBlockingPool([] { return std::this_thread::get_id(); });
  }());
  EXPECT_NE(id, main);
}

TEST(Runtime, CancellationReachesAwaitedChild) {
  std::atomic<bool> cleaned{false};
  auto child = [&]() -> Task<int> {
    // The destructor runs when the coroutine's frame is unwound or destroyed, so the flag shows
    // that the sleeping child really ended and was not just abandoned.
    struct Guard {
      std::atomic<bool>& flag;
      ~Guard() { flag = true; }
    } guard{cleaned};
    co_await sleep(10s);
    co_return 1;
  };
  // child is a named lambda because its coroutine reaches cleaned through the captures, and they
  // must live as long as it runs.
  auto result = blockOn(withTimeout(child(), 10ms));
  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(cleaned);
}

}  // namespace
}  // namespace obelin::rt
