// Both halves of the handshake, against each other and against misbehaving peers.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "client.h"
#include "handshake_proof.h"
#include "random_hex.h"
#include "raw_peer.h"

namespace obelin::ipc {
namespace {

using nlohmann::json;
using testing::RawSocket;

// Runs the client's half of the handshake to its end on the calling thread and returns either the
// connection or the error text.
auto connect(const testing::TempFolders& folders, std::string role = "mcp",
             std::string name = "Test agent") {
  return rt::blockOn(connectToDesktop(std::move(role), std::move(name), folders.env()));
}

// Something else listening on Obelin's socket; `act` gets each accepted
// connection's first line and the socket to answer on.
class FakeServer {
 public:
  // Binds and listens before the constructor returns, so a client may connect straight away. The
  // thread serves one connection only.
  FakeServer(const testing::TempFolders& folders,
             std::function<void(RawSocket&, const json& hello)> act) {
    const auto path = testing::pipePathFor(folders);
    listener_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The structure was zeroed and one byte is held back, so the copied path stays terminated.
    std::strncpy(address.sun_path, path.c_str(), sizeof(address.sun_path) - 1);
    ::unlink(path.c_str());
    ::bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener_, 4);
    thread_ = std::thread([this, act] {
      RawSocket peer(::accept(listener_, nullptr, nullptr));
      if (!peer.valid()) return;
      const auto hello = peer.readLine();
      if (hello) act(peer, json::parse(*hello));
      // Waits 300 ms for a further line from the client. Nothing is stored if the client stays
      // silent or closes.
      afterwards = peer.readLine(std::chrono::milliseconds(300));
    });
  }
  ~FakeServer() {
    finish();
    ::close(listener_);
  }
  // On Linux the shutdown wakes a thread still blocked in accept(), which then finds an invalid
  // socket and returns. Tests may call this early and the destructor calls it again, hence the
  // joinable() check. The descriptor is closed only after the join, when the thread no longer uses
  // it.
  void finish() {
    ::shutdown(listener_, SHUT_RDWR);
    if (thread_.joinable()) thread_.join();
  }
  // Written by the server thread, so read it only after finish() has joined that thread.
  std::optional<std::string> afterwards;  // what the client sent after the answer

 private:
  int listener_;
  std::thread thread_;
};

// Puts a token where the client looks for it, without a desktop running.
void writeToken(const testing::TempFolders& folders, const std::string& token) {
  std::ofstream(folders.dataDir() / "ipc.token") << token;
}

TEST(Handshake, ClientAndServerAgreeAndThePeerIsRegistered) {
  testing::TempFolders folders;
  testing::TestDesktop desktop(folders);
  desktop.start();
  // The two connect one after the other, which fixes their numbers as 1 and 2. The name of 200
  // characters is stored as 79 plus an ellipsis, 80 in all.
  auto agent = connect(folders, "mcp", std::string(200, 'x'));
  auto browser = connect(folders, "chrome", "Obelin browser extension");
  ASSERT_TRUE(agent) << agent.error();
  ASSERT_TRUE(browser) << browser.error();

  const auto peers = desktop.peers().list();
  ASSERT_EQ(peers.size(), 2u);
  EXPECT_EQ(peers[0].number, 1u);
  EXPECT_EQ(peers[0].role, Role::Agent);
  EXPECT_EQ(peers[0].clientName, std::string(79, 'x') + "…");
  EXPECT_EQ(peers[1].number, 2u);
  EXPECT_EQ(peers[1].clientName, "Obelin browser extension");
  EXPECT_EQ(desktop.events().payloads().back(), json({{"browser", 1}, {"agent", 1}}));

  // Resets the shared_ptr inside the expected, which gives up the test's hold on the connection
  // and so ends it.
  agent->reset();
  // The counts are published just after the peer is let go: wait for both.
  const json agentGone = {{"browser", 1}, {"agent", 0}};
  // Gives up after 200 times 5 ms, about 1 s; the checks below then report which of the two did
  // not happen.
  for (int i = 0; i < 200 && (desktop.peers().count(Role::Agent) > 0 ||
                              desktop.events().payloads().back() != agentGone);
       ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(desktop.peers().count(Role::Agent), 0u);
  // The browser keeps its number and its place when the agent leaves.
  EXPECT_TRUE(desktop.peers().isRegistered(2));
  EXPECT_EQ(desktop.events().payloads().back(), agentGone);
}

TEST(Handshake, ServerChecksTheHello) {
  testing::TempFolders folders;
  testing::TestDesktop desktop(folders);
  desktop.start();
  const std::string nonce(64, 'a');
  // Each entry breaks one rule: the role's case, a nonce of 63 characters, a nonce ending in "g",
  // which is not hex, the type's case, and a message that is not an object.
  const std::string badHellos[] = {
      json{{"type", "hello"}, {"role", "Chrome"}, {"nonce", nonce}}.dump(),
      json{{"type", "hello"}, {"role", "mcp"}, {"nonce", nonce.substr(1)}}.dump(),
      json{{"type", "hello"}, {"role", "mcp"}, {"nonce", std::string(63, 'a') + "g"}}.dump(),
      json{{"type", "Hello"}, {"role", "mcp"}, {"nonce", nonce}}.dump(),
      "[1]",
  };
  // A new connection for each hello, because a denial also closes the socket.
  for (const auto& hello : badHellos) {
    auto socket = RawSocket::connectTo(testing::pipePathFor(folders));
    socket.send(hello + "\n");
    EXPECT_EQ(socket.readLine(), R"({"type":"denied"})") << hello;
    EXPECT_TRUE(socket.closedWithin(std::chrono::seconds(2)));
  }
}

TEST(Handshake, UpperCaseNonceTrimmedTokenAndMissingNameAreAccepted) {
  testing::TempFolders folders;
  testing::TestDesktop desktop(folders);
  desktop.start();
  const std::string token = desktop.token() + "\n";  // the key is trimmed
  auto socket = RawSocket::connectTo(testing::pipePathFor(folders));
  // The same upper-case text goes into the hello and into the proofs computed here, so both sides
  // must work from the same nonce.
  std::string nonce = randomHex(kNonceBytes);
  for (char& c : nonce) c = static_cast<char>(std::toupper(c));
  socket.send(json{{"type", "hello"}, {"role", "chrome"}, {"nonce", nonce}}.dump() + "\n");
  const auto challenge = json::parse(*socket.readLine());
  const std::string serverNonce = challenge["nonce"];
  // The server proves that it knows the token before the client sends any proof of its own.
  EXPECT_EQ(challenge["proof"], handshakeProof(token, "server", "chrome", nonce, serverNonce));
  // The label "client" in place of "server" makes this proof differ from the one just received, so
  // echoing the server's proof back would not do.
  socket.send(json{{"type", "auth"},
                   {"proof", handshakeProof(token, "client", "chrome", nonce, serverNonce)}}
                  .dump() +
              "\n");
  EXPECT_EQ(socket.readLine(), R"({"role":"chrome","type":"welcome"})");
  // The hello carried no name, and the peer is listed as "unknown".
  EXPECT_EQ(desktop.peers().list().at(0).clientName, "unknown");
}

TEST(Handshake, WrongTokenIsDenied) {
  testing::TempFolders folders;
  testing::TestDesktop desktop(folders);
  desktop.start();
  auto socket = RawSocket::connectTo(testing::pipePathFor(folders));
  EXPECT_EQ(testing::rawHandshake(socket, std::string(64, '0')), R"({"type":"denied"})");
  EXPECT_TRUE(socket.closedWithin(std::chrono::seconds(2)));
  // A peer that fails the proof must not appear in the list.
  EXPECT_TRUE(desktop.peers().list().empty());
}

TEST(ClientConnect, NoTokenOrNoPipeMeansNotRunning) {
  testing::TempFolders folders;
  // The folders are new and no desktop has written a token yet.
  EXPECT_EQ(connect(folders).error(), kNotRunning);
  writeToken(folders, std::string(64, 'a'));  // left by an application that quit
  EXPECT_EQ(connect(folders).error(), kNotRunning);
}

TEST(ClientConnect, DeniedHelloIsARefusal) {
  testing::TempFolders folders;
  writeToken(folders, std::string(64, 'a'));
  FakeServer server(folders,
                    [](RawSocket& peer, const json&) { peer.send("{\"type\":\"denied\"}\n"); });
  // A denial is told apart from kNotRunning: something answered, but it said no.
  EXPECT_EQ(connect(folders).error(), kRefused);
}

TEST(ClientConnect, ImpostorIsNamedAndGetsNoAuth) {
  testing::TempFolders folders;
  writeToken(folders, std::string(64, 'a'));
  {
    FakeServer server(folders, [](RawSocket& peer, const json& hello) {
      // Knows the protocol but not the token.
      const std::string nonce = randomHex(kNonceBytes);
      // A well-formed challenge whose proof was made with the wrong key, so only the check of the
      // proof can expose it.
      peer.send(json{{"type", "challenge"},
                     {"nonce", nonce},
                     {"proof", handshakeProof("other", "server", hello["role"].get<std::string>(),
                                              hello["nonce"].get<std::string>(), nonce)}}
                    .dump() +
                "\n");
    });
    EXPECT_EQ(connect(folders).error(), kImpostor);
    // Joins the thread, so its last read is over before afterwards is examined.
    server.finish();
    EXPECT_FALSE(server.afterwards);  // no auth: the connection just ended
  }
}

TEST(ClientConnect, SilentServerMeansNotRunning) {
  testing::TempFolders folders;
  writeToken(folders, std::string(64, 'a'));
  // Holds the connection open without an answer. The destructor of server joins this thread, so
  // the test lasts at least these 6 s even though connect gives up by itself.
  FakeServer server(folders, [](RawSocket&, const json&) {
    std::this_thread::sleep_for(std::chrono::seconds(6));
  });
  EXPECT_EQ(connect(folders).error(), kNotRunning);
}

TEST(ClientConnect, RestartFailsTheWaitingCallAndTheNewTokenWorks) {
  testing::TempFolders folders;
  testing::TestDesktop desktop(folders);
  desktop.start();
  const std::string oldToken = desktop.token();
  auto link = connect(folders);
  ASSERT_TRUE(link);
  std::promise<Outcome> answer;
  rt::spawn([](std::shared_ptr<ClientConnection> c, std::promise<Outcome>* out) -> rt::Task<void> {
    // The call's own limit of 10 s is far off, so an early end can only come from the stop.
    out->set_value(co_await c->handle().callPeer("slow", json(5000), std::chrono::seconds(10)));
  }(*link, &answer));
  // Lets the call go out, so that it is waiting for an answer when the desktop stops.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  desktop.stop();
  // get() also keeps answer alive until the spawned coroutine has written to it.
  EXPECT_EQ(answer.get_future().get().error(), kDisconnected);

  desktop.start();
  // Each start writes a new token, so a client has to read the file again when it reconnects.
  EXPECT_NE(desktop.token(), oldToken);
  auto again = connect(folders);
  ASSERT_TRUE(again) << again.error();
  auto stale = RawSocket::connectTo(testing::pipePathFor(folders));
  EXPECT_EQ(testing::rawHandshake(stale, oldToken), R"({"type":"denied"})");
}

}  // namespace
}  // namespace obelin::ipc
