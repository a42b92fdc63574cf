// Calls and replies in both directions over one connection.
#include <gtest/gtest.h>

#include <thread>

#include "client.h"
#include "raw_peer.h"

namespace obelin::ipc {
namespace {

using nlohmann::json;
using testing::RawSocket;
using namespace std::chrono_literals;

rt::Task<void> callInto(std::shared_ptr<Connection> connection, std::string method, json params,
                        std::promise<Outcome>* out) {
  out->set_value(co_await connection->callPeer(method, std::move(params), 5s));
}

class Calls : public ::testing::Test {
 protected:
  void SetUp() override { desktop.start(); }
  std::shared_ptr<ClientConnection> link() {
    auto made = rt::blockOn(connectToDesktop("chrome", "calls", folders.env()));
    EXPECT_TRUE(made);
    return *made;
  }
  testing::TempFolders folders;
  testing::TestDesktop desktop{folders};
};

TEST_F(Calls, AnswersComeBackToTheirOwnCallers) {
  auto client = link();
  auto slow =
      rt::blockOn([](std::shared_ptr<ClientConnection> c) -> rt::Task<std::pair<Outcome, Outcome>> {
        using namespace rt::asio::experimental::awaitable_operators;
        auto both = co_await (c->handle().callPeer("slow", 300, 5s) &&
                              c->handle().callPeer("slow", 10, 5s));
        co_return std::pair{std::get<0>(both), std::get<1>(both)};
      }(client));
  EXPECT_EQ((*slow.first)["params"], 300);
  EXPECT_EQ((*slow.second)["params"], 10);
}

TEST_F(Calls, LateAnswerTimesOutAndDeadConnectionDisconnects) {
  auto client = link();
  EXPECT_EQ(rt::blockOn(client->handle().callPeer("slow", 2000, 50ms)).error(), kTimedOut);
  client->handle().abort();
  for (int i = 0; i < 200 && !client->ended(); ++i) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(rt::blockOn(client->handle().callPeer("ping", 1, 1s)).error(), kDisconnected);
}

TEST_F(Calls, RequestsWithoutIdOrWithBadMethod) {
  auto peer = RawSocket::connectTo(testing::pipePathFor(folders));
  ASSERT_TRUE(testing::rawHandshake(peer, desktop.token()));
  peer.send("{\"id\":1,\"method\":7}\n{\"method\":\"x\"}\n");
  EXPECT_EQ(json::parse(*peer.readLine()),
            json({{"id", nullptr}, {"result", {{"method", "x"}, {"params", nullptr}}}}));
  EXPECT_EQ(peer.readLine(200ms), std::nullopt);  // method 7 got nothing
}

TEST_F(Calls, DesktopCallsTheCompanionAndMalformedLineFailsItsCalls) {
  auto client = link();
  const auto server = desktop.peers().list().at(0).connection;
  std::promise<Outcome> first;
  rt::spawn(callInto(server, "hello", json{{"n", 1}}, &first));
  auto request = rt::blockOn(client->inbox().receive());
  ASSERT_TRUE(request);
  EXPECT_EQ(request->method, "hello");
  EXPECT_EQ(request->id, "r1");
  request->connection->sendReply(request->id, std::unexpected(std::string("no thanks")));
  EXPECT_EQ(first.get_future().get().error(), "no thanks");

  std::promise<Outcome> second;
  rt::spawn(callInto(server, "hello", nullptr, &second));
  ASSERT_TRUE(rt::blockOn(client->inbox().receive()));
  client->handle().enqueue(std::string("{"));
  EXPECT_EQ(second.get_future().get().error(), kDisconnected);
  EXPECT_FALSE(rt::blockOn(client->inbox().receive()));  // the desktop closed: inbox ends
}

}  // namespace
}  // namespace obelin::ipc
