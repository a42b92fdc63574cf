// Measures the sync server on loopback with its default store: SRP sign-ins per second,
// item writes per second from 50 concurrent clients with their latency, and the time one
// client needs to pull a 10,000-item change feed from cursor 0.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "crypto/hashing.h"
#include "crypto/srp.h"
#include "http/server_app.h"
#include "srp_client.h"

namespace {

using namespace obelin::server;
using Json = nlohmann::json;
using SteadyClock = std::chrono::steady_clock;

constexpr int kSignIns = 600;
constexpr int kSignInThreads = 4;
constexpr int kWriters = 50;
constexpr int kWritesPerWriter = 100;  // per phase; both phases make the 10,000 items pulled
constexpr double kPacedRate = 2000;    // writes per second offered in the paced phase

double seconds(SteadyClock::duration d) {
  return std::chrono::duration<double>(d).count();
}

Json post(httplib::Client& c, const std::string& path, const Json& body,
          const std::string& token = {}) {
  httplib::Headers h;
  if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
  auto r = c.Post(path, h, body.dump(), "application/json");
  if (!r) throw std::runtime_error("no answer for " + path);
  return Json::parse(r->body);
}

std::string signIn(httplib::Client& c, const std::string& email, const Bytes& x) {
  auto session = testing::srpClientStart();
  auto start = post(c, "/v1/auth/srp/start", {{"email", email}, {"A", base64url(session.A)}});
  auto proof = testing::srpClientProof(session, x, *fromBase64url(start["B"].get<std::string>()),
                                       start["accountId"],
                                       *fromBase64url(start["srpSalt"].get<std::string>()));
  auto finish = post(c, "/v1/auth/srp/finish",
                     {{"challengeId", start["challengeId"]}, {"M1", base64url(proof.M1)}});
  if (finish.value("M2", "") != base64url(proof.M2))
    throw std::runtime_error("server proof mismatch");
  return finish["accessToken"];
}

}  // namespace

int main() {
  char tmpl[] = "/tmp/obelin-server-bench-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  Config config;
  config.port = 0;
  config.databasePath = dir + "/obelin.db";
  config.logRequests = false;
  config.rateLimits = false;  // the sign-in benchmark repeats one account on purpose
  auto app = ServerApp::create(config);
  if (!app) {
    std::fprintf(stderr, "server_bench: %s\n", app.error().c_str());
    return 1;
  }
  const int port = *(*app)->bind();
  std::thread server([&] { (*app)->run(); });

  httplib::Client client("127.0.0.1", port);
  const auto accountId = newUuid();
  const auto vaultId = newUuid();
  const auto x = randomBytes(32);
  const auto salt = base64url(randomBytes(16));
  const std::string email = "bench@example.com";
  post(client, "/v1/account",
       {{"account",
         {{"accountId", accountId},
          {"email", email},
          {"kdf", {{"algo", "PBKDF2-HMAC-SHA256"}, {"iterations", 650000}, {"salt", salt}}},
          {"secretKeyVersion", "BR"},
          {"encKeyset", base64url(randomBytes(200))},
          {"publicKey", base64url(randomBytes(91))}}},
        {"firstVault",
         {{"vaultId", vaultId},
          {"encName", base64url(randomBytes(80))},
          {"encVaultKey", base64url(randomBytes(67))}}},
        {"srp",
         {{"group", "RFC5054-2048"}, {"salt", salt}, {"verifier", base64url(srp::powG(x))}}}});

  // 1. SRP sign-ins (client arithmetic included, on the same machine).
  std::atomic<int> next{0};
  std::vector<std::string> tokens(kSignIns);
  auto t0 = SteadyClock::now();
  {
    std::vector<std::thread> threads;
    for (int t = 0; t < kSignInThreads; ++t) {
      threads.emplace_back([&] {
        httplib::Client c("127.0.0.1", port);
        c.set_keep_alive(true);
        c.set_tcp_nodelay(true);
        for (int i = next++; i < kSignIns; i = next++)
          tokens[static_cast<std::size_t>(i)] = signIn(c, email, x);
      });
    }
    for (auto& t : threads) t.join();
  }
  const double signInSeconds = seconds(SteadyClock::now() - t0);

  // 2. Item writes by 50 devices of the account. First as fast as they can (throughput),
  // then paced at 2,000 writes/s in all (latency at the goal's load, timed from when each
  // write was due so a stall counts in full).
  const std::string overview = base64url(randomBytes(300));
  const std::string details = base64url(randomBytes(1200));
  struct Phase {
    double seconds = 0;
    std::vector<double> latencies;
    int failures = 0;
  };
  auto writePhase = [&](bool paced) {
    std::vector<std::vector<double>> latencies(kWriters);
    std::atomic<int> failures{0};
    const auto begin = SteadyClock::now();
    std::vector<std::thread> threads;
    for (int w = 0; w < kWriters; ++w) {
      threads.emplace_back([&, w] {
        httplib::Client c("127.0.0.1", port);
        c.set_keep_alive(true);
        c.set_tcp_nodelay(true);
        httplib::Headers h{{"Authorization", "Bearer " + tokens[static_cast<std::size_t>(w)]}};
        const auto interval = std::chrono::duration<double>(kWriters / kPacedRate);
        const auto offset = interval * (static_cast<double>(w) / kWriters);
        for (int i = 0; i < kWritesPerWriter; ++i) {
          const auto id = newUuid();
          const Json body = {{"id", id},
                             {"clientId", id},
                             {"vaultId", vaultId},
                             {"encOverview", overview},
                             {"encDetails", details},
                             {"vaultKeyVersion", 1}};
          auto due = SteadyClock::now();
          if (paced) {
            due = begin + std::chrono::duration_cast<SteadyClock::duration>(offset + interval * i);
            std::this_thread::sleep_until(due);
          }
          auto r = c.Post("/v1/items", h, body.dump(), "application/json");
          latencies[static_cast<std::size_t>(w)].push_back(seconds(SteadyClock::now() - due) *
                                                           1000);
          if (!r || r->status != 201) ++failures;
        }
      });
    }
    for (auto& t : threads) t.join();
    Phase p;
    p.seconds = seconds(SteadyClock::now() - begin);
    for (const auto& l : latencies) p.latencies.insert(p.latencies.end(), l.begin(), l.end());
    std::sort(p.latencies.begin(), p.latencies.end());
    p.failures = failures;
    return p;
  };
  const auto flat = writePhase(false);
  const auto paced = writePhase(true);
  const auto pct = [](const Phase& p, double q) {
    return p.latencies[static_cast<std::size_t>(q * static_cast<double>(p.latencies.size() - 1))];
  };

  // 3. One device pulls the whole feed from cursor 0.
  httplib::Client puller("127.0.0.1", port);
  puller.set_keep_alive(true);
  puller.set_tcp_nodelay(true);
  httplib::Headers h{{"Authorization", "Bearer " + tokens[0]}};
  t0 = SteadyClock::now();
  std::int64_t cursor = 0;
  std::size_t pulled = 0;
  int pages = 0;
  double fetchSeconds = 0;
  for (bool more = true; more; ++pages) {
    const auto fetchStart = SteadyClock::now();
    auto r = puller.Get("/v1/items?since=" + std::to_string(cursor), h);
    fetchSeconds += seconds(SteadyClock::now() - fetchStart);
    auto page = Json::parse(r->body);
    pulled += page["items"].size();
    cursor = page["nextCursor"];
    more = page["more"];
  }
  const double pullSeconds = seconds(SteadyClock::now() - t0);

  std::printf(
      "SRP sign-ins:          %d in %.2f s = %.0f sign-ins/s (%d client threads; goal >= 200)\n",
      kSignIns, signInSeconds, kSignIns / signInSeconds, kSignInThreads);
  std::printf(
      "Item writes, flat out: %zu in %.2f s = %.0f writes/s with %d clients (goal >= 2000), %d "
      "failed\n",
      flat.latencies.size(), flat.seconds,
      static_cast<double>(flat.latencies.size()) / flat.seconds, kWriters, flat.failures);
  std::printf("  latency flat out:  p50 %.1f ms, p99 %.1f ms, max %.1f ms\n", pct(flat, 0.5),
              pct(flat, 0.99), flat.latencies.back());
  std::printf(
      "Item writes, paced:  %zu at %.0f writes/s offered by %d clients, %.0f achieved, %d failed\n",
      paced.latencies.size(), kPacedRate, kWriters,
      static_cast<double>(paced.latencies.size()) / paced.seconds, paced.failures);
  std::printf("  latency paced:     p50 %.1f ms, p99 %.1f ms, max %.1f ms (goal p99 < 25 ms)\n",
              pct(paced, 0.5), pct(paced, 0.99), paced.latencies.back());
  std::printf(
      "Feed pull:             %zu items in %d pages from cursor 0 in %.3f s (goal < 1 s), %.3f s "
      "of it "
      "waiting for the server\n",
      pulled, pages, pullSeconds, fetchSeconds);

  (*app)->stop();
  server.join();
  app->reset();
  std::filesystem::remove_all(dir);
  return 0;
}
