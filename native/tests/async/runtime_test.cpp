/*
 * Exercises the coroutine runtime from the outside: blockOn drives a task from an ordinary thread,
 * and the tests watch what comes back through results, exceptions, one-time channels and task
 * groups. Many of them depend on wide gaps between short and long delays rather than on exact
 * timing. The recurring rule is that a cancelled task is fully unwound before whoever waits for it
 * goes on.
 */
#include "runtime.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>

#include "async_queue.h"
#include "oneshot.h"
#include "task_group.h"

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

// The slow side would need 10 s against a limit of 20 ms and gives no value. The fast side needs 1
// ms of its 5 s and keeps its result.
TEST(Runtime, TimeoutCancelsTheSlowSide) {
  auto outcome = blockOn([]() -> Task<std::pair<std::optional<int>, std::optional<int>>> {
    auto slow = co_await withTimeout(answerAfter(10s, 1), 20ms);
    auto fast = co_await withTimeout(answerAfter(1ms, 2), 5s);
    co_return std::pair{slow, fast};
  }());
  EXPECT_FALSE(outcome.first.has_value());
  EXPECT_EQ(outcome.second, 2);
}

TEST(Runtime, VoidTimeoutReportsWhetherItFinished) {
  // A task without a result has no value to leave out, so the timeout answers with a bool: true if
  // the work finished, false if it was cut off.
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
    // Only the first send counts. The second is refused and can't replace "hello".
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

TEST(Runtime, SpawnedTasksRunConcurrently) {
  std::atomic<int> done{0};
  Oneshot<bool> all;
  for (int i = 0; i < 50; ++i) {
    // The counters are passed as parameters, not captured. The lambda object is gone at the end of
    // this statement, while the coroutine's frame keeps its parameters until it ends.
    spawn([](std::atomic<int>& count, Oneshot<bool>& finished) -> Task<void> {
      co_await sleep(100ms);
      // The increment is atomic, so exactly one of the 50 tasks sees the value 50 and sends.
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
    // The guard's destructor runs only if the cancelled frame is really unwound. As the flag is
    // read right after blockOn returns, the timeout must have waited for that.
    struct Guard {
      std::atomic<bool>& flag;
      ~Guard() { flag = true; }
    } guard{cleaned};
    co_await sleep(10s);
    co_return 1;
  };
  auto result = blockOn(withTimeout(child(), 10ms));
  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(cleaned);
}

// Counts a coroutine frame's end, however the coroutine ended.
struct CountsItsEnd {
  std::atomic<int>& n;
  ~CountsItsEnd() { ++n; }
};

// A group's end is the end of every task in it: waiting ones are cancelled
// at their wait, a task spawned after the cancel ends at its first wait, and
// the owner resumes only after the last has finished.
TEST(TaskGroup, CancelEndsWaitingTasksBeforeTheOwnerGoesOn) {
  auto queue = std::make_shared<AsyncQueue<int>>();
  std::atomic<int> finished{0};
  TaskGroup group;
  const auto waiter = [](std::shared_ptr<AsyncQueue<int>> q,
                         std::atomic<int>& count) -> Task<void> {
    CountsItsEnd counted{count};
    co_await sleep(10ms);
    (void)co_await q->receive();  // never answered
  };
  for (int i = 0; i < 3; ++i) group.spawn(waiter(queue, finished), "waiter");
  group.spawn(
      [](std::atomic<int>& count) -> Task<void> {
        CountsItsEnd counted{count};
        co_await sleep(10s);
      }(finished),
      "sleeper");
  // Three waiters and one sleeper. None can end by itself here, since the queue stays empty.
  EXPECT_EQ(group.running(), 4u);
  ::testing::internal::CaptureStderr();
  group.cancel();
  group.spawn(waiter(queue, finished), "late waiter");
  blockOn(group.ended());
  // The four tasks above and the late waiter: even a task spawned after the cancel runs as far as
  // its guard.
  EXPECT_EQ(finished.load(), 5);
  EXPECT_EQ(group.running(), 0u);
  // Ending by cancellation is not a failure worth reporting.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// A cancel that lands while awaited work is ending must neither touch freed
// memory (the sanitizer build catches that) nor lose the work's result.
TEST(TaskGroup, CancelRacingTheEndOfAwaitedWorkIsSafe) {
  std::atomic<int> results{0};
  for (int round = 0; round < 300; ++round) {
    TaskGroup group;
    group.spawn([](std::atomic<int>& n) -> Task<void> {
      n += co_await onBlockingPool([] { return 1; });
      n += co_await spawnAwaited([]() -> Task<int> { co_return 1; }());
    }(results));
    // Yielding in odd rounds shifts the moment of the cancel, so it meets the work at different
    // stages.
    if (round % 2 == 1) std::this_thread::yield();
    group.cancel();
    group.waitEnded();
  }
  // A round adds between 0 and 2, depending on where the cancel lands, so no exact sum can be
  // expected.
  EXPECT_GT(results.load(), 0);
}

TEST(TaskGroup, WaitsForTasksThatEndOnTheirOwnAndReportsFaults) {
  TaskGroup group;
  std::atomic<int> finished{0};
  for (int i = 0; i < 5; ++i) {
    group.spawn([](std::atomic<int>& count) -> Task<void> {
      co_await sleep(20ms);
      ++count;
    }(finished));
  }
  ::testing::internal::CaptureStderr();
  group.spawn(
      []() -> Task<void> {
        co_await sleep(1ms);
        throw std::runtime_error("broke");
      }(),
      "faulty task");
  // There is no cancel here, so this waits for normal ends. The fault at 1 ms doesn't stop the
  // five tasks that sleep for 20 ms.
  group.waitEnded();
  EXPECT_EQ(finished.load(), 5);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "obelin: faulty task: broke\n");
}

}  // namespace
}  // namespace obelin::rt
