// The server under peers that send nothing, too much, or garbage.
#include <gtest/gtest.h>

#include <thread>

#include "client.h"
#include "raw_peer.h"

namespace obelin::ipc {
namespace {

using nlohmann::json;
using testing::RawSocket;
using namespace std::chrono_literals;

class ServerLimits : public ::testing::Test {
 protected:
  void SetUp() override { desktop.start(); }
  RawSocket open() { return RawSocket::connectTo(testing::pipePathFor(folders)); }
  RawSocket welcomed() {
    auto socket = open();
    // The welcome is compared as raw text, so key order and spacing count as well as the values.
    EXPECT_EQ(testing::rawHandshake(socket, desktop.token()), R"({"role":"mcp","type":"welcome"})");
    return socket;
  }
  // A full call from a well-behaved peer still gets its answer.
  void expectOthersServed() {
    // This goes through the real client and its handshake, so it also proves that the server still
    // has a free slot for a newcomer.
    auto link = rt::blockOn(connectToDesktop("mcp", "ok", folders.env()));
    ASSERT_TRUE(link) << link.error();
    const auto answer = rt::blockOn((*link)->handle().callPeer("ping", 1, 5s));
    EXPECT_EQ(answer, json({{"method", "ping"}, {"params", 1}}));
  }

  testing::TempFolders folders;
  testing::TestDesktop desktop{folders};
};

TEST_F(ServerLimits, SilentClientIsClosedAfterFiveSecondsAndFreesItsSlot) {
  auto silent = open();
  expectOthersServed();
  // The two waits bracket the limit: still open after 4 s, closed by 7 s at the latest. One long
  // wait would also pass if the server hung up at once.
  EXPECT_FALSE(silent.closedWithin(4s));
  EXPECT_TRUE(silent.closedWithin(3s));
  EXPECT_EQ(silent.readLine(0ms), std::nullopt);  // closed without a word
  EXPECT_EQ(desktop.peers().handshakesInProgress.load(), 0u);
}

TEST_F(ServerLimits, SeventeenthSilentClientIsClosedAtOnce) {
  std::vector<RawSocket> silent;
  for (int i = 0; i < 16; ++i) silent.push_back(open());
  // A connect can succeed before the server has taken the connection up, so this polls for up to
  // 100 x 10 ms until all 16 are counted. Without it the next socket might not be the seventeenth.
  for (int i = 0; i < 100 && desktop.peers().handshakesInProgress < 16; ++i) {
    std::this_thread::sleep_for(10ms);
  }
  auto extra = open();
  EXPECT_TRUE(extra.closedWithin(2s));
  EXPECT_FALSE(silent.back().closedWithin(100ms));
  // Once the first ones time out, newcomers are served again.
  EXPECT_TRUE(silent.front().closedWithin(7s));
  for (auto& s : silent) s.closedWithin(1s);
  expectOthersServed();
}

TEST_F(ServerLimits, LineOfExactlyOneMebibyteIsAccepted) {
  auto peer = welcomed();
  // The 40 bytes leave room for the JSON around the text, which takes 33: 1,048,536 + 33 =
  // 1,048,569, and the next step adds 7 spaces to reach 1,048,576. The line feed is not part of
  // that count.
  const std::string params(1'048'576 - 40, 'x');
  std::string line = json{{"id", 1}, {"method", "m"}, {"params", params}}.dump();
  line.append(1'048'576 - line.size(), ' ');
  ASSERT_EQ(line.size(), 1'048'576u);
  peer.send(line + "\n");
  const auto answer = peer.readLine();
  ASSERT_TRUE(answer);
  EXPECT_EQ(json::parse(*answer)["result"]["params"], params);
}

TEST_F(ServerLimits, OneByteMoreEndsTheConnection) {
  auto peer = welcomed();
  std::string line = json{{"id", 1}, {"method", "m"}}.dump();
  line.append(1'048'577 - line.size(), ' ');
  peer.send(line + "\n");
  EXPECT_TRUE(peer.closedWithin(5s));
  // closedWithin() keeps what it reads in the socket's buffer, so an answer line sent before the
  // close would show up here.
  EXPECT_EQ(peer.readLine(0ms), std::nullopt);
}

TEST_F(ServerLimits, HugeGarbageAndSilentPeersNeverStallOthers) {
  auto huge = welcomed();
  auto garbage = welcomed();
  auto quiet = welcomed();
  auto halfHello = open();
  halfHello.send("{\"type\":\"hel");
  // Two million bytes without a line feed can fill the socket buffer and block send(), so they go
  // out on a thread of their own while this one checks the other peers.
  std::thread flood([&huge] { huge.send(std::string(2'000'000, 'a')); });
  garbage.send("{\n");
  expectOthersServed();
  EXPECT_TRUE(garbage.closedWithin(5s));
  flood.join();
  huge.send("\n");
  EXPECT_TRUE(huge.closedWithin(5s));
  expectOthersServed();
  EXPECT_FALSE(quiet.closedWithin(100ms));  // a connected peer is never closed by the server
}

TEST_F(ServerLimits, BlankLinesBetweenMessagesAreIgnored) {
  auto peer = welcomed();
  // The blank lines hold nothing, spaces, and a tab with a carriage return. An answer to any of
  // them would take the place of id 1 or 2 below.
  peer.send("\n   \n{\"id\":1,\"method\":\"a\"}\n\t\r\n{\"id\":2,\"method\":\"b\"}\n");
  EXPECT_EQ(json::parse(*peer.readLine())["id"], 1);
  EXPECT_EQ(json::parse(*peer.readLine())["id"], 2);
}

}  // namespace
}  // namespace obelin::ipc
