// Calls and replies in both directions over one connection.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "client.h"
#include "oneshot.h"
#include "raw_peer.h"

namespace obelin::ipc {
namespace {

using nlohmann::json;
using testing::RawSocket;
using namespace std::chrono_literals;

// A spawned coroutine outlives the caller's expression, so it takes its arguments by value and
// keeps the connection alive through the shared_ptr. The promise is a plain pointer: the caller
// must keep it alive until the outcome is set.
rt::Task<void> callInto(std::shared_ptr<Connection> connection, std::string method, json params,
                        std::promise<Outcome>* out) {
  out->set_value(co_await connection->callPeer(method, std::move(params), 5s));
}

class Calls : public ::testing::Test {
 protected:
  // The desktop has to be listening before link() tries to connect.
  void SetUp() override { desktop.start(); }
  std::shared_ptr<ClientConnection> link() {
    auto made = rt::blockOn(connectToDesktop("chrome", "calls", folders.env()));
    EXPECT_TRUE(made);
    return *made;
  }
  testing::TempFolders folders;
  // Uses folders, so it must be declared after them and is destroyed before them.
  testing::TestDesktop desktop{folders};
};

TEST_F(Calls, AnswersComeBackToTheirOwnCallers) {
  auto client = link();
  auto slow =
      rt::blockOn([](std::shared_ptr<ClientConnection> c) -> rt::Task<std::pair<Outcome, Outcome>> {
        using namespace rt::asio::experimental::awaitable_operators;
        // The && operator runs both calls at the same time on one connection and resumes when both
        // are done. The answers echo their params, so 300 and 10 show whether each caller got its
        // own.
        auto both = co_await (c->handle().callPeer("slow", 300, 5s) &&
                              c->handle().callPeer("slow", 10, 5s));
        co_return std::pair{std::get<0>(both), std::get<1>(both)};
      }(client));
  EXPECT_EQ((*slow.first)["params"], 300);
  EXPECT_EQ((*slow.second)["params"], 10);
}

TEST_F(Calls, LateAnswerTimesOutAndDeadConnectionDisconnects) {
  auto client = link();
  // The limit of 50 ms runs out long before the reply to this call is due.
  EXPECT_EQ(rt::blockOn(client->handle().callPeer("slow", 2000, 50ms)).error(), kTimedOut);
  client->handle().abort();
  // The abort takes effect in the background, so poll for up to 200 times 5 ms, about 1 s, before
  // expecting new calls to fail.
  for (int i = 0; i < 200 && !client->ended(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(rt::blockOn(client->handle().callPeer("ping", 1, 1s)).error(), kDisconnected);
}

TEST_F(Calls, RequestsWithoutIdOrWithBadMethod) {
  auto peer = RawSocket::connectTo(testing::pipePathFor(folders));
  ASSERT_TRUE(testing::rawHandshake(peer, desktop.token()));
  // Both lines go out in one write. If the first were answered, its reply would be read below in
  // place of the second one's.
  peer.send("{\"id\":1,\"method\":7}\n{\"method\":\"x\"}\n");
  EXPECT_EQ(json::parse(*peer.readLine()),
            json({{"id", nullptr}, {"result", {{"method", "x"}, {"params", nullptr}}}}));
  EXPECT_EQ(peer.readLine(200ms), std::nullopt);  // method 7 got nothing
}

TEST_F(Calls, DesktopCallsTheCompanionAndMalformedLineFailsItsCalls) {
  auto client = link();
  // The desktop's end of the same link, used to send calls the other way.
  const auto server = desktop.peers().list().at(0).connection;
  std::promise<Outcome> first;
  rt::spawn(callInto(server, "hello", json{{"n", 1}}, &first));
  auto request = rt::blockOn(client->inbox().receive());
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "hello");
  EXPECT_EQ(request->id, "r1");
  // An error outcome travels back as the reply and reaches the desktop's caller with its text
  // unchanged.
  request->connection->sendReply(request->id, std::unexpected(std::string("no thanks")));
  EXPECT_EQ(first.get_future().get().error(), "no thanks");

  std::promise<Outcome> second;
  rt::spawn(callInto(server, "hello", nullptr, &second));
  ASSERT_TRUE(rt::blockOn(client->inbox().receive()));
  // A lone brace is not valid JSON. The desktop ends the connection over it, and the call still
  // waiting gets kDisconnected instead of running to its 5 s limit.
  client->handle().enqueue(std::string("{"));
  EXPECT_EQ(second.get_future().get().error(), kDisconnected);
  EXPECT_FALSE(rt::blockOn(client->inbox().receive()));  // the desktop closed: inbox ends
}

// A router whose answers never come: each request waits until it is ended.
class StuckRouter : public RequestRouter {
 public:
  rt::Task<Outcome> route(PeerInfo, std::string, json) override {
    // Counts in the destructor, so a request is included when it is cancelled and never reaches
    // co_return.
    struct Count {
      std::atomic<int>& n;
      ~Count() { ++n; }
    } counted{ended};
    // Raised only after counted exists, so every request seen as started will also be counted when
    // it ends.
    ++started;
    rt::Oneshot<bool> never;
    co_await never.receive();
    co_return json(nullptr);
  }
  std::atomic<int> started{0};
  std::atomic<int> ended{0};
};

// The owner of the context frees it once run() is over, so run() must not end
// while a request task can still resume into the router.
TEST(PipeServerEnd, RequestsInFlightEndBeforeRunReturns) {
  testing::TempFolders folders;
  // Declared before the desktop, which routes requests into it, so it is destroyed after it.
  StuckRouter router;
  testing::TestDesktop desktop(folders, router);
  desktop.start();
  auto client = rt::blockOn(connectToDesktop("mcp", "stuck", folders.env()));
  ASSERT_TRUE(client);
  std::promise<Outcome> answers[3];
  for (auto& answer : answers) rt::spawn(callInto((*client)->shared(), "wait", {}, &answer));
  // All three requests must be inside the router before the stop, or the test would prove nothing
  // about requests in flight. The wait lasts at most 400 times 5 ms, about 2 s.
  for (int i = 0; i < 400 && router.started < 3; ++i) std::this_thread::sleep_for(5ms);
  ASSERT_EQ(router.started.load(), 3);
  desktop.stop();  // returns once run() has
  // Read once, with no polling: a task still winding down after stop() returned would leave this
  // below 3.
  EXPECT_EQ(router.ended.load(), 3);
  for (auto& answer : answers) EXPECT_EQ(answer.get_future().get().error(), kDisconnected);
  rt::blockOn((*client)->close());
}

}  // namespace
}  // namespace obelin::ipc
