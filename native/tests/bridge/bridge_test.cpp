/*
 * Drives a Bridge from both ends: a request is started as a coroutine whose result arrives in a
 * future, while the test thread reads the emitted envelope and answers it by id. FakeVaultWindow
 * stands between them, storing each envelope under a mutex so the test can wait for it. A request
 * gets past the readiness wait only after markReady(), so tests that expect an envelope call that
 * first. Failures come back as the error side of BridgeResult, not as exceptions.
 */
#include "bridge.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

namespace obelin::bridge {
namespace {

using namespace std::chrono_literals;

// Records what the bridge emits; the test plays the vault window.
class FakeVaultWindow : public RequestEmitter {
 public:
  // With failWith set, nothing is stored and no waiter is woken, so the envelope count stays
  // unchanged after a refused emit.
  std::expected<void, std::string> emitRequest(const Json& envelope) override {
    std::lock_guard lock(mutex_);
    if (failWith) return std::unexpected(*failWith);
    sent_.push_back(envelope);
    cv_.notify_all();
    return {};
  }

  // Blocks until envelope number index exists, counted from 0 over the window's whole life. After
  // 5 s it returns a null Json, so a bridge that emits nothing fails the test instead of hanging
  // it.
  Json waitForRequest(std::size_t index) {
    std::unique_lock lock(mutex_);
    cv_.wait_for(lock, 5s, [&] { return sent_.size() > index; });
    return sent_.size() > index ? sent_[index] : Json();
  }

  std::size_t sentCount() {
    std::lock_guard lock(mutex_);
    return sent_.size();
  }

  // Set this before starting the request, because the test writes it without taking the mutex.
  std::optional<std::string> failWith;

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::vector<Json> sent_;
};

struct BridgeFixture : testing::Test {
  FakeVaultWindow window;
  // The bridge takes the window at construction, so it is declared second and destroyed first.
  Bridge bridge{window, 300ms};

  // use_future starts the coroutine right away and lets the test thread block in get(), leaving
  // that thread free to play the window until then.
  std::future<BridgeResult> start(std::string kind, std::chrono::milliseconds limit = 2s) {
    return rt::asio::co_spawn(rt::newStrand(), bridge.request(std::move(kind), nullptr, limit),
                              rt::asio::use_future);
  }
};

TEST_F(BridgeFixture, WaitsForReadinessBeforeEmitting) {
  auto pending = start("status");
  // Gives the request time to reach the readiness wait; an envelope sent too early would show up
  // in the count below.
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(window.sentCount(), 0u);
  bridge.markReady();
  const Json envelope = window.waitForRequest(0);
  ASSERT_TRUE(envelope.is_object());
  EXPECT_EQ(envelope["kind"], "status");
  EXPECT_TRUE(envelope["payload"].is_null());
  const std::string id = envelope["id"];
  EXPECT_EQ(id.size(), 32u);
  EXPECT_EQ(id.find_first_not_of("0123456789abcdef"), std::string::npos);
  bridge.reply(id, true, Json{{"status", "locked"}}, std::nullopt);
  EXPECT_EQ(pending.get(), (Json{{"status", "locked"}}));
}

TEST_F(BridgeFixture, GivesUpWhenNeverReady) {
  auto pending = start("status");
  EXPECT_EQ(pending.get(), std::unexpected(std::string(kStillStarting)));
  EXPECT_EQ(window.sentCount(), 0u);
}

TEST_F(BridgeFixture, ClearedFlagMakesNewRequestsWaitAgain) {
  bridge.markReady();
  bridge.clearReady();
  // The earlier markReady() must leave no trace that would let this request through.
  auto pending = start("lock");
  EXPECT_EQ(pending.get(), std::unexpected(std::string(kStillStarting)));
}

TEST_F(BridgeFixture, RepliesMatchByIdInAnyOrder) {
  bridge.markReady();
  auto first = start("a");
  // Waiting for the first envelope before starting the second request ties index 0 to "a" and
  // index 1 to "b".
  const std::string firstId = window.waitForRequest(0)["id"];
  auto second = start("b");
  const std::string secondId = window.waitForRequest(1)["id"];
  EXPECT_NE(firstId, secondId);
  bridge.reply(secondId, true, "two", std::nullopt);
  bridge.reply(firstId, true, "one", std::nullopt);
  EXPECT_EQ(first.get(), Json("one"));
  EXPECT_EQ(second.get(), Json("two"));
  EXPECT_EQ(bridge.pendingCount(), 0u);
}

TEST_F(BridgeFixture, ReplyDefaults) {
  bridge.markReady();
  auto failed = start("x");
  bridge.reply(window.waitForRequest(0)["id"], false, nullptr, std::nullopt);
  EXPECT_EQ(failed.get(), std::unexpected(std::string("failed")));

  auto empty = start("y");
  // A discarded Json stands for a reply without a value, and a successful one must then yield
  // null.
  bridge.reply(window.waitForRequest(1)["id"], true, Json(Json::value_t::discarded), std::nullopt);
  EXPECT_EQ(empty.get(), Json(nullptr));

  auto refused = start("z");
  bridge.reply(window.waitForRequest(2)["id"], false, nullptr, "Obelin is locked");
  EXPECT_EQ(refused.get(), std::unexpected(std::string("Obelin is locked")));
}

TEST_F(BridgeFixture, LateReplyIsIgnoredAndLaterRequestsWork) {
  bridge.markReady();
  auto late = start("x", 50ms);
  // The id has to be fetched before the 50 ms limit passes, or at least from the stored envelope,
  // since the bridge forgets the request afterwards.
  const std::string lateId = window.waitForRequest(0)["id"];
  EXPECT_EQ(late.get(), std::unexpected(std::string(kNoAnswer)));
  EXPECT_EQ(bridge.pendingCount(), 0u);
  bridge.reply(lateId, true, "too late", std::nullopt);

  auto next = start("y");
  // Index 1, because the window still holds the envelope of the request that timed out.
  bridge.reply(window.waitForRequest(1)["id"], true, "fresh", std::nullopt);
  EXPECT_EQ(next.get(), Json("fresh"));
  bridge.reply("not-a-pending-id", true, nullptr, std::nullopt);
}

TEST_F(BridgeFixture, EmitFailureIsReported) {
  bridge.markReady();
  window.failWith = "the vault window is gone";
  auto pending = start("x");
  EXPECT_EQ(pending.get(),
            std::unexpected(std::string(kNotReadyPrefix) + "the vault window is gone"));
  EXPECT_EQ(bridge.pendingCount(), 0u);
}

}  // namespace
}  // namespace obelin::bridge
