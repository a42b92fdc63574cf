/*
 * Runs agentStatus against a scripted vault window and compares the whole answer, not single
 * fields. Each case gets its own window, bridge and AgentState from statusWith, which blocks until
 * the status call is done. The cases cover known states, odd answers, an error reply and a bridge
 * that was never marked ready.
 */
#include "agent_status.h"

#include <gtest/gtest.h>

#include <thread>

namespace obelin::agent {
namespace {

using nlohmann::json;
using namespace std::chrono_literals;

// Plays the vault window: answers each "status" request with `answer`, or stays silent.
class VaultWindow : public bridge::RequestEmitter {
 public:
  bridge::Bridge* bridge = nullptr;
  std::optional<bridge::BridgeResult> answer;
  json lastPayload;

  std::expected<void, std::string> emitRequest(const json& envelope) override {
    lastPayload = envelope["payload"];
    if (answer) {
      // Replies from another thread, so the answer may come before or after emitRequest returns.
      // The id and answer are copied because the envelope is only borrowed.
      std::thread([b = bridge, id = envelope["id"].get<std::string>(), a = *answer] {
        if (a)
          b->reply(id, true, *a, std::nullopt);
        else
          b->reply(id, false, nullptr, a.error());
      }).detach();
    }
    return {};
  }
};

ipc::Outcome statusWith(std::optional<bridge::BridgeResult> answer, bool enabled,
                        bool ready = true) {
  // The bridge needs the window at construction and the window needs the bridge to reply, so the
  // pointer is filled in afterwards.
  VaultWindow window;
  bridge::Bridge bridge(window, 200ms);
  window.bridge = &bridge;
  window.answer = std::move(answer);
  if (ready) bridge.markReady();
  AgentState state(enabled);
  return rt::blockOn(agentStatus(state, bridge));
}

// The last three flags are fixed at false: statusWith sets no platform and reports no connections.
json expected(const char* vault, bool enabled) {
  return {{"app", "running"},          {"vault", vault},          {"agentsEnabled", enabled},
          {"browserConnected", false}, {"websiteSignIns", false}, {"appSignIns", false}};
}

TEST(AgentStatus, ReportsTheVaultStateAndWhatThisSystemCanDo) {
  EXPECT_EQ(statusWith(json{{"status", "unlocked"}, {"email", "a@b.c"}}, true),
            expected("unlocked", true));
  EXPECT_EQ(statusWith(json{{"status", "no-account"}, {"email", nullptr}}, false),
            expected("no-account", false));
  EXPECT_EQ(statusWith(json{{"status", "locked"}}, false), expected("locked", false));
  // An unknown state, or an answer that isn't an object, falls back to "locked" instead of
  // failing.
  EXPECT_EQ(statusWith(json{{"status", "something else"}}, false), expected("locked", false));
  EXPECT_EQ(statusWith(json("not an object"), false), expected("locked", false));
}

TEST(AgentStatus, AVaultWindowThatDoesNotAnswerIsReported) {
  const auto notResponding = std::unexpected(std::string(kVaultNotResponding));
  EXPECT_EQ(statusWith(std::unexpected(std::string("unknown request \"status\"")), true),
            notResponding);
  EXPECT_EQ(statusWith(std::nullopt, true, /*ready=*/false), notResponding);
}

}  // namespace
}  // namespace obelin::agent
