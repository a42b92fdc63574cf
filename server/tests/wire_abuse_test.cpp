// Attacks on the HTTP layer itself, each against the real server on loopback: what a
// request may cost before the server refuses it, and how long a slow client may hold it.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "http/request_checks.h"
#include "raw_connection.h"
#include "srp_client.h"
#include "test_server.h"

namespace obelin::server::testing {
namespace {

using namespace std::chrono_literals;

std::string head(const std::string& requestLine, const std::string& headers = {}) {
  return requestLine + "\r\nHost: 127.0.0.1\r\n" + headers + "\r\n";
}

TEST(WireAbuse, BodiesAreRefusedFromTheHeadBeforeAnyIsRead) {
  TestServer server;
  struct Case {
    std::string what;
    std::string head;
    int status;
  };
  const std::vector<Case> cases = {
      {"gzip body on an anonymous route",
       head("POST /v1/auth/srp/start HTTP/1.1",
            "Content-Type: application/json\r\nContent-Encoding: gzip\r\nContent-Length: "
            "300000\r\n"),
       415},
      {"JSON route over its 1 MiB",
       head("POST /v1/auth/srp/start HTTP/1.1", "Content-Length: 67108864\r\n"), 413},
      {"attachment over its limit",
       head("PUT /v1/files/6f9619ff-8b86-4d11-b42d-00c04fc964ff HTTP/1.1",
            "Content-Length: 40000000\r\n"),
       413},
      {"rotation route's size on another route",
       head("POST /v1/items HTTP/1.1", "Content-Length: 60000000\r\n"), 413},
      {"a length that is no number", head("POST /v1/items HTTP/1.1", "Content-Length: 12x\r\n"),
       400},
      {"chunked body of unknown length",
       head("POST /v1/auth/srp/start HTTP/1.1", "Transfer-Encoding: chunked\r\n"), 411},
  };
  for (const auto& c : cases) {
    RawConnection conn(server.port());
    ASSERT_TRUE(conn.send(c.head + "{")) << c.what;
    // The answer comes although almost none of the announced body was sent.
    EXPECT_EQ(conn.status(5s), c.status) << c.what;
    EXPECT_TRUE(conn.closedWithin(5s)) << c.what;
  }
}

TEST(WireAbuse, RangesAreNotServed) {
  // A list of ranges would multiply the answer in memory; a partial answer is never needed.
  TestServer server;
  std::string ranges = "bytes=0-";
  for (int i = 0; i < 1000; ++i) ranges += ",0-";
  httplib::Client client("127.0.0.1", server.port());
  auto whole = client.Get("/s/viewer.js");
  ASSERT_TRUE(whole);
  for (const auto& range : {ranges, std::string("bytes=0-9")}) {
    auto r = client.Get("/s/viewer.js", {{"Range", range}});
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, whole->body);
  }
}

TEST(WireAbuse, MalformedHeadsAreRefused) {
  TestServer server;
  std::string many;
  while (many.size() < 40 * 1024) many += "X-Filler-" + std::to_string(many.size()) + ": x\r\n";
  struct Case {
    std::string what;
    std::string bytes;
    int status;
  };
  const std::vector<Case> cases = {
      {"40 KiB of headers", head("GET /v1/auth/google/config HTTP/1.1", many), 431},
      {"headers that never end", "GET / HTTP/1.1\r\n" + std::string(100 * 1024, 'a'), 431},
      {"NUL in a header value",
       head("GET /v1/auth/google/config HTTP/1.1", std::string("X-Note: a\0b\r\n", 13)), 400},
  };
  for (const auto& c : cases) {
    RawConnection conn(server.port());
    conn.send(c.bytes);
    EXPECT_EQ(conn.status(5s), c.status) << c.what;
    EXPECT_TRUE(conn.closedWithin(5s)) << c.what;
  }
  // The connection that behaves is still served, and keeps its connection.
  RawConnection good(server.port());
  good.send(head("GET /v1/auth/google/config HTTP/1.1") +
            head("GET /v1/auth/google/config HTTP/1.1"));
  const auto answers = good.receive(3s, 100000);
  EXPECT_EQ(answers.find("HTTP/1.1 200"), 0u);
  EXPECT_NE(answers.find("HTTP/1.1 200", 10), std::string::npos) << "pipelined second request";
}

TEST(WireAbuse, LoggedPathsCannotForgeLines) {
  EXPECT_EQ(logSafe("/v1/x\nobelin-server: GET /forged 200"),
            "/v1/x%0Aobelin-server:%20GET%20/forged%20200");
  EXPECT_EQ(logSafe("/v1/items?since=3"), "/v1/items?since=3");
  EXPECT_EQ(logSafe(std::string("a\0\x1b[2J%\xff", 8)), "a%00%1B[2J%25%FF");
}

// Keeps connections open that send their head a few bytes at a time, or nothing at all.
class SlowClients {
 public:
  SlowClients(int port, int count, const std::vector<std::string>& addresses) {
    for (int i = 0; i < count; ++i) {
      conns_.push_back(std::make_unique<RawConnection>(
          port, addresses[static_cast<std::size_t>(i) % addresses.size()]));
      if (i % 2 == 0) conns_.back()->send("POST /v1/auth/srp/start HTTP/1.1\r\n");
    }
    trickle_ = std::thread([this] {
      for (int line = 0; !stop_; ++line) {
        for (std::size_t i = 0; i < conns_.size(); i += 2) {
          conns_[i]->send("X-Slow-" + std::to_string(line) + ": still coming\r\n");
        }
        std::this_thread::sleep_for(100ms);
      }
    });
  }
  ~SlowClients() {
    stop_ = true;
    trickle_.join();
  }

 private:
  std::vector<std::unique_ptr<RawConnection>> conns_;
  std::atomic<bool> stop_{false};
  std::thread trickle_;
};

TEST(WireAbuse, SlowClientsDoNotHoldTheWorkers) {
  TestServer server;  // 8 workers
  auto alice = server.createAccount("alice@example.com");
  std::vector<std::string> addresses;
  for (int i = 2; i < 12; ++i) addresses.push_back("127.0.0." + std::to_string(i));
  SlowClients slow(server.port(), 100, addresses);

  // Slow bodies hold workers, but one address no more than half of them.
  std::vector<std::unique_ptr<RawConnection>> bodies;
  for (int i = 0; i < 8; ++i) {
    bodies.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.20"));
    bodies.back()->send(head("POST /v1/auth/srp/start HTTP/1.1", "Content-Length: 1000\r\n") + "{");
  }
  std::this_thread::sleep_for(300ms);

  const auto begin = std::chrono::steady_clock::now();
  auto r = server.signIn(alice);
  const auto took = std::chrono::steady_clock::now() - begin;
  EXPECT_EQ(r.status, 200) << r.raw;
  EXPECT_LT(took, 1s);
}

// Sends a header line every 100 ms, for 3 s at most, until the server answers.
std::string trickleHeaders(RawConnection& conn) {
  std::string answer;
  for (int i = 0; i < 30 && answer.empty(); ++i) {
    conn.send("X-Slow: " + std::to_string(i) + "\r\n");
    answer = conn.receive(100ms);
  }
  return answer;
}

TEST(WireAbuse, AHeadMustArriveInTime) {
  Config config;
  config.headTimeoutMs = 500;
  TestServer server(config);
  RawConnection trickling(server.port());
  RawConnection silent(server.port());
  trickling.send("GET /v1/auth/google/config HTTP/1.1\r\n");
  const auto answer = trickleHeaders(trickling);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 408")) << answer;
  EXPECT_TRUE(silent.closedWithin(3s));
}

// The worker that answered may take the connection's next request; what it cannot finish
// goes back under the rules of a first request.
TEST(WireAbuse, AKeptConnectionsNextRequestMeetsTheSameRules) {
  Config config;
  config.headTimeoutMs = 500;
  TestServer server(config);
  RawConnection conn(server.port());
  const auto request = head("GET /v1/auth/google/config HTTP/1.1");
  conn.send(request);
  EXPECT_TRUE(conn.receive(300ms).starts_with("HTTP/1.1 200"));

  conn.send(request.substr(0, 16));
  std::this_thread::sleep_for(50ms);  // past the worker's wait
  conn.send(request.substr(16));
  EXPECT_TRUE(conn.receive(300ms).starts_with("HTTP/1.1 200"));

  conn.send("GET /v1/auth/google/config HTTP/1.1\r\n");
  const auto answer = trickleHeaders(conn);
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 408")) << answer;
}

// Eight busy keep-alive clients of one address against its cap of four workers: the four
// held back get their turn while the others keep going.
TEST(WireAbuse, ConnectionsHeldBackByTheCapGetTheirTurn) {
  TestServer server;  // 8 workers, 4 per address
  std::atomic<bool> stop{false};
  std::vector<std::chrono::steady_clock::duration> firstAnswer(8, std::chrono::hours(1));
  std::vector<std::thread> clients;
  const auto begin = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < firstAnswer.size(); ++i) {
    clients.emplace_back([&, i] {
      httplib::Client c("127.0.0.1", server.port());
      c.set_keep_alive(true);
      while (!stop) {
        if (c.Get("/v1/auth/google/config") && firstAnswer[i] == std::chrono::hours(1)) {
          firstAnswer[i] = std::chrono::steady_clock::now() - begin;
        }
      }
    });
  }
  std::this_thread::sleep_for(1500ms);
  stop = true;
  for (auto& t : clients) t.join();
  for (std::size_t i = 0; i < firstAnswer.size(); ++i) EXPECT_LT(firstAnswer[i], 1s) << i;
}

TEST(WireAbuse, ConnectionsPerAddressAreCapped) {
  Config config;
  config.connectionsPerAddress = 4;
  TestServer server(config);
  std::vector<std::unique_ptr<RawConnection>> held;
  for (int i = 0; i < 4; ++i) {
    held.push_back(std::make_unique<RawConnection>(server.port(), "127.0.0.30"));
  }
  std::this_thread::sleep_for(200ms);
  RawConnection over(server.port(), "127.0.0.30");
  EXPECT_EQ(over.status(3s), 503);
  EXPECT_TRUE(over.closedWithin(3s));
  RawConnection elsewhere(server.port(), "127.0.0.31");
  elsewhere.send(head("GET /v1/auth/google/config HTTP/1.1"));
  EXPECT_EQ(elsewhere.status(3s), 200);
  // A closed connection gives its place back.
  held.pop_back();
  std::this_thread::sleep_for(200ms);
  RawConnection again(server.port(), "127.0.0.30");
  again.send(head("GET /v1/auth/google/config HTTP/1.1"));
  EXPECT_EQ(again.status(3s), 200);
}

}  // namespace
}  // namespace obelin::server::testing
