/*
 * Checks that a write the server has confirmed survives a sudden kill. The server runs as a child
 * process on a database in a temporary directory while four threads post items and note each id
 * answered with 201. After at least 200 of them the process is killed, a second one opens the same
 * database, and the item feed is read to its end. The set of confirmed ids is shared between the
 * threads under a mutex.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "crypto/hashing.h"
#include "test_server.h"

namespace obelin::server::testing {
namespace {

// The real server binary as a child process, so it can be killed without warning.
class ChildServer {
 public:
  // Starts the binary on port 0, so the system picks a free port, and learns which one from the
  // first line on the child's stderr. The constructor returns only after that line, when the
  // address is known.
  explicit ChildServer(const std::string& database) {
    int out[2];
    EXPECT_EQ(::pipe(out), 0);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(out[1], STDERR_FILENO);
      ::close(out[0]);
      ::execl(OBELIN_SERVER_BIN, OBELIN_SERVER_BIN, "--listen", "127.0.0.1:0", "--database",
              database.c_str(), "--quiet", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(out[1]);
    // The parent has closed its copy of the write end, so if the child exits early, read returns 0
    // and the loop ends instead of hanging.
    std::string line;
    char c = 0;
    while (::read(out[0], &c, 1) == 1 && c != '\n') line += c;
    ::close(out[0]);
    const auto colon = line.find("127.0.0.1:");
    EXPECT_NE(colon, std::string::npos) << line;
    port_ = std::stoi(line.substr(colon + 10));
  }
  ~ChildServer() {
    if (pid_ > 0) kill();
  }
  // SIGKILL cannot be caught, so the server gets no chance to flush or close anything. waitpid
  // then makes sure that the process is gone before another opens the database.
  void kill() {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    // Marks the child as reaped, so the destructor does not signal it again.
    pid_ = -1;
  }
  int port() const { return port_; }

 private:
  pid_t pid_ = -1;
  int port_ = 0;
};

Json post(int port, const std::string& path, const Json& body, const std::string& token = {},
          int* status = nullptr) {
  httplib::Client c("127.0.0.1", port);
  httplib::Headers h;
  if (!token.empty()) h.emplace("Authorization", "Bearer " + token);
  auto r = c.Post(path, h, body.dump(), "application/json");
  // Status 0 means that no answer came, as happens to requests cut off by the kill.
  if (status) *status = r ? r->status : 0;
  return r ? Json::parse(r->body, nullptr, false) : Json();
}

TEST(Durability, AKilledServerKeepsEveryAcknowledgedWrite) {
  char tmpl[] = "/tmp/obelin-server-kill-XXXXXX";
  const std::string dir = ::mkdtemp(tmpl);
  const auto database = dir + "/obelin.db";
  auto [account, body] = newAccountBody("alice@example.com");
  std::string token;
  std::set<std::string> acknowledged;
  {
    ChildServer server(database);
    token = post(server.port(), "/v1/account", body)["accessToken"];
    std::mutex mutex;
    std::atomic<bool> stop{false};
    std::vector<std::thread> writers;
    for (int w = 0; w < 4; ++w) {
      writers.emplace_back([&] {
        while (!stop) {
          const auto id = newUuid();
          int status = 0;
          post(server.port(), "/v1/items",
               Json{{"id", id},
                    {"vaultId", account.vaultId},
                    {"encOverview", b64("o " + id)},
                    {"encDetails", b64("d")}},
               token, &status);
          // A request without a 201 may or may not have been stored, so its id is not held against
          // the server.
          if (status == 201) {
            std::lock_guard lock(mutex);
            acknowledged.insert(id);
          }
        }
      });
    }
    while (true) {
      {
        std::lock_guard lock(mutex);
        if (acknowledged.size() >= 200) break;
      }
      std::this_thread::yield();
    }
    // The kill comes before stop is set, so that it hits the server while the writers are still
    // posting.
    server.kill();
    stop = true;
    for (auto& t : writers) t.join();
  }
  ChildServer restarted(database);
  httplib::Client c("127.0.0.1", restarted.port());
  std::set<std::string> stored;
  std::int64_t cursor = 0;
  for (bool more = true; more;) {
    auto r =
        c.Get("/v1/items?since=" + std::to_string(cursor), {{"Authorization", "Bearer " + token}});
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    auto page = Json::parse(r->body);
    for (const auto& row : page["items"]) {
      // The overview was built from the id, so a row that was torn or mixed up with another would
      // show here.
      EXPECT_EQ(row["encOverview"], b64("o " + row["id"].get<std::string>()));
      stored.insert(row["id"]);
    }
    cursor = page["nextCursor"];
    more = page["more"];
  }
  // The check runs one way only: stored items that were never confirmed are allowed.
  for (const auto& id : acknowledged) EXPECT_TRUE(stored.contains(id)) << id;
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace obelin::server::testing
