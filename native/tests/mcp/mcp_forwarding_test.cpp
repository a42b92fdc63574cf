// Tool calls from a real agent server process to a desktop pipe server in
// this process.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <mutex>
#include <set>
#include <sstream>

#include "agent_state.h"
#include "peers/desktop_router.h"
#include "raw_peer.h"

namespace obelin::mcp {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// The line feed is part of the message: the agent server takes one JSON text per line, so several
// calls can be joined into one input.
std::string call(int id, const std::string& tool, const json& arguments) {
  return json{{"jsonrpc", "2.0"},
              {"id", id},
              {"method", "tools/call"},
              {"params", {{"name", tool}, {"arguments", arguments}}}}
             .dump() +
         "\n";
}

// The extra braces around the text item make `content` an array with one object in it. With one
// pair fewer, the JSON library would build the object alone.
json toolResult(const std::string& text, bool isError) {
  return {{"content", {{{"type", "text"}, {"text", text}}}}, {"isError", isError}};
}

// Answers can arrive in any order, so they are looked up by id. Each line must carry an integer id
// and a result; protocol errors have no place here.
std::map<int, json> resultsById(const std::string& out) {
  std::map<int, json> results;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const json answer = json::parse(line);
    results[answer["id"].get<int>()] = answer["result"];
  }
  return results;
}

TEST(McpForwarding, DesktopChecksArgumentsAndSettings) {
  testing::TempFolders folders;
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before loadEnabled() reads the folder.
  std::ofstream(folders.dataDir() / "agents.json") << R"({"enabled":false})";
  agent::AgentState state(agent::AgentState::loadEnabled(folders.env()));
  // The router is declared before the desktop and so destroyed after it, when the server that
  // calls it has stopped.
  shell::DesktopRouter router(state);
  testing::TestDesktop desktop(folders, router);
  desktop.start();

  const auto result = testing::runObelin(
      {"obelin", "--mcp"}, folders.childEnvironment(),
      call(1, "obelin_status", json::object()) +
          call(2, "obelin_fill", {{"grantId", "g"}, {"target", "app"}, {"submit", "yes"}}) +
          call(3, "obelin_request_access", {{"goal", "g"}, {"reason", "r"}, {"url", "x.example"}}) +
          call(4, "obelin_release", {{"grantId", "g_1"}}) +
          call(5, "obelin_write_note", {{"sessionId", "s"}}));
  EXPECT_EQ(result.status, 0) << result.err;
  const auto results = resultsById(result.out);
  // The method arrives without the tool's prefix: obelin_status becomes "status". This router does
  // not know it, and its error comes back as a tool result with isError set.
  EXPECT_EQ(results.at(1), toolResult("unknown method status", true));
  EXPECT_EQ(results.at(2), toolResult("`submit` must be true or false", true));
  // With sign-ins off, a request for access is answered normally with a status the agent can read,
  // while the note in call 5 fails with the same message as an error.
  EXPECT_EQ(results.at(3),
            toolResult(json({{"status", "disabled"}, {"message", agent::kAgentSignInsOff}}).dump(2),
                       false));
  EXPECT_EQ(results.at(4), toolResult("unknown method release", true));
  EXPECT_EQ(results.at(5), toolResult(std::string(agent::kAgentSignInsOff), true));
  // One connection served every call, named after the default client.
  EXPECT_EQ(desktop.events().payloads().front(), json({{"browser", 0}, {"agent", 1}}));
}

// Drops the agent's connection on the first call of each method, then
// answers with the method name.
class DroppingRouter : public ipc::RequestRouter {
 public:
  rt::Task<ipc::Outcome> route(ipc::PeerInfo peer, std::string method, json) override {
    bool first = false;
    {
      // The lock covers only the set. It is released before the abort and the sleep, since a
      // coroutine must not hold a mutex while it is suspended.
      std::lock_guard lock(mutex_);
      first = seen_.insert(method).second;
    }
    if (first) {
      // Several peers may be listed; the number picks out the one that made this call.
      for (const auto& record : desktop->peers().list()) {
        if (record.number == peer.number) record.connection->abort();
      }
      // Gives the loss time to take effect, so that this first answer does not get out before the
      // connection is down.
      co_await rt::sleep(300ms);
    }
    co_return json{{"answered", method}};
  }
  testing::TestDesktop* desktop = nullptr;

 private:
  std::mutex mutex_;
  std::set<std::string> seen_;
};

TEST(McpForwarding, OnlyStatusAndReleaseAreSentAgainAfterALostConnection) {
  testing::TempFolders folders;
  DroppingRouter router;
  testing::TestDesktop desktop(folders, router);
  // Router and desktop need each other, so the pointer is filled in afterwards, but before start()
  // lets any call in.
  router.desktop = &desktop;
  desktop.start();
  testing::Child agent({"obelin", "--mcp"}, folders.childEnvironment());
  // One at a time: each call's connection loss must not touch the other.
  const std::pair<std::string, json> calls[] = {
      {"obelin_status", toolResult(json({{"answered", "status"}}).dump(2), false)},
      {"obelin_fill",
       toolResult("Obelin quit or restarted before answering. Make sure it's open and try again.",
                  true)},
      {"obelin_release", toolResult(json({{"answered", "release"}}).dump(2), false)},
      {"obelin_fill", toolResult(json({{"answered", "fill"}}).dump(2), false)},
  };
  int id = 0;
  // Status and release succeed because the repeated request is the second of its method, which the
  // router answers. The first fill is reported as lost instead of being repeated; the later one
  // succeeds since "fill" has been seen by then.
  for (const auto& [tool, expected] : calls) {
    agent.write(call(++id, tool, json::object()));
    const auto line = agent.readOutLine();
    ASSERT_TRUE(line) << tool;
    EXPECT_EQ(json::parse(*line)["result"], expected) << tool;
  }
  // The process has lived through three dropped connections and still exits normally.
  EXPECT_EQ(agent.finish().status, 0);
}

// Answers true to everything after a delay.
class DelayedRouter : public ipc::RequestRouter {
 public:
  explicit DelayedRouter(rt::Clock::duration delay) : delay_(delay) {}
  rt::Task<ipc::Outcome> route(ipc::PeerInfo, std::string, json) override {
    co_await rt::sleep(delay_);
    co_return json(true);
  }

 private:
  rt::Clock::duration delay_;
};

TEST(McpForwarding, SlowCallDoesNotHoldUpPing) {
  testing::TempFolders folders;
  DelayedRouter router(3s);  // long enough to stay slow under sanitizers and load
  testing::TestDesktop desktop(folders, router);
  desktop.start();
  testing::Child agent({"obelin", "--mcp"}, folders.childEnvironment());
  // This call leaves out "jsonrpc" and "arguments", and is still served.
  agent.write(
      json{{"id", 1}, {"method", "tools/call"}, {"params", {{"name", "obelin_status"}}}}.dump() +
      "\n");
  agent.write("{\"id\":2,\"method\":\"ping\"}\n");
  const auto first = agent.readOutLine();
  ASSERT_TRUE(first);
  // The ping was written second but is answered first, while the status call is still waiting for
  // the desktop.
  EXPECT_EQ(json::parse(*first)["id"], 2);
  EXPECT_EQ(json::parse(*agent.readOutLine())["id"], 1);
  // Its input ends while the desktop still listens: an orderly exit.
  const auto end = agent.finish();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.err, "");
}

TEST(McpForwarding, EndOfInputAbandonsCallsStillWaitingAfterTheDrain) {
  testing::TempFolders folders;
  // The delay must be longer than the time the agent server waits for open calls after its input
  // ends; otherwise call 1 would be answered too.
  DelayedRouter router(30s);
  testing::TestDesktop desktop(folders, router);
  desktop.start();
  const auto result =
      testing::runObelin({"obelin", "--mcp"}, folders.childEnvironment(),
                         call(1, "obelin_status", json::object()) +
                             "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\n");
  EXPECT_EQ(result.status, 0) << result.err;
  // The whole output is compared, so this also shows that nothing at all is written for the
  // abandoned call 1.
  EXPECT_EQ(result.out, "{\"id\":2,\"jsonrpc\":\"2.0\",\"result\":{}}\n");
}

// The connection is taken by value and stays alive while the call is pending. The promise is only
// pointed to, so the caller must keep it until the outcome is set.
rt::Task<void> callInto(std::shared_ptr<ipc::Connection> connection,
                        std::promise<ipc::Outcome>* out) {
  out->set_value(co_await connection->callPeer("anything", json(nullptr), 10s));
}

TEST(McpForwarding, RequestsFromTheDesktopAreNotSupported) {
  testing::TempFolders folders;
  testing::TestDesktop desktop(folders);
  desktop.start();
  testing::Child agent({"obelin", "--mcp"}, folders.childEnvironment());
  agent.write(call(1, "obelin_status", json::object()));
  // The first call has to be answered before the desktop's list is read: it is what makes the
  // agent connect, and at(0) would throw on an empty list.
  ASSERT_TRUE(agent.readOutLine());
  std::promise<ipc::Outcome> answer;
  rt::spawn(callInto(desktop.peers().list().at(0).connection, &answer));
  auto reply = answer.get_future();
  // The 200 ms show that the request is left waiting while no tool call runs. The 10 s limit in
  // callInto() must leave time for this wait and for the second call.
  EXPECT_EQ(reply.wait_for(200ms), std::future_status::timeout);  // answered on the next call
  agent.write(call(2, "obelin_status", json::object()));
  ASSERT_TRUE(agent.readOutLine());
  EXPECT_EQ(reply.get().error(), "not supported");
  const auto end = agent.finish();
  EXPECT_EQ(end.status, 0);
  EXPECT_EQ(end.err, "");
}

}  // namespace
}  // namespace obelin::mcp
