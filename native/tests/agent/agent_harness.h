#pragma once

// An agent connection talking to the desktop application's agent methods,
// with the fake platform and the fake vault window behind them.

#include "agent_admin.h"
#include "agent_fakes.h"
#include "agent_routes.h"

namespace obelin::agent::testing {

inline constexpr const char* kAccount = "https://sync.example|me@example.com";

struct Harness {
  explicit Harness(bool fakePlatform = true, bool enabled = true) : state(enabled) {
    state.setEvents(&events);
    if (fakePlatform) state.setPlatform(&platform);
    state.setClock(clock.clock());
    state.setDataDirectoryLookup(dir.env());
    state.connectionsChanged({1, 2}, {7});
    vault.handlers["agentAccount"] = [](const json&) -> bridge::BridgeResult {
      return json{{"account", kAccount}};
    };
  }

  ipc::Outcome call(const std::string& method, const json& params, std::uint64_t connection = 1) {
    const ipc::PeerInfo peer{connection, ipc::Role::Agent, connection == 1 ? "Claude" : "Other"};
    return rt::blockOn(handleAgentRequest(state, &vault.bridge, peer, method, params));
  }
  json activity() { return state.overview()["activity"]; }
  json newest() { return activity().at(0); }

  // The user picks "Example" and answers with `decision`.
  void userAnswers(std::string decision) {
    vault.handlers["agentApprove"] = [decision](const json&) -> bridge::BridgeResult {
      return json{{"decision", decision}, {"itemId", "item-1"}, {"title", "Example\u200b"}};
    };
  }
  // A login the vault hands out for a fill.
  void vaultHolds(json login) {
    vault.handlers["credentials"] = [login](const json&) -> bridge::BridgeResult { return login; };
  }

  TempDir dir;
  ManualClock clock;
  RecordingEvents events;
  FakePlatform platform;
  FakeVault vault;
  AgentState state;
};

inline const json kSiteRequest{{"goal", "Log in to check the invoice"},
                               {"reason", "The user asked for last month's invoice"},
                               {"url", "https://www.example.com/login"}};
inline const json kAppRequest{{"goal", "Sign in to the chat app"},
                              {"reason", "To read the team's messages"},
                              {"app", {{"name", "Slack"}, {"exe", "slack"}}}};

}  // namespace obelin::agent::testing
