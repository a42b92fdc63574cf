#pragma once

// One agent request as the handlers see it, and helpers they share.

#include <chrono>
#include <nlohmann/json.hpp>
#include <string>

#include "agent_state.h"
#include "bridge.h"
#include "message.h"
#include "pipe_server.h"
#include "run_on_worker.h"
#include "runtime.h"

namespace obelin::agent {

struct AgentCall {
  AgentState& state;
  bridge::Bridge& bridge;
  const ipc::PeerInfo& peer;
  const nlohmann::json& params;
};

inline constexpr auto kApprovalLimit = std::chrono::seconds(130);
inline constexpr auto kApprovalVisibleMs = 120000;
inline constexpr auto kBrowserLimit = std::chrono::seconds(15);

// Presence denial reasons, in this system's words.
inline constexpr std::string_view kNotConfirmed = "not confirmed with your password";
inline constexpr std::string_view kCouldNotAsk = "Obelin couldn't ask you to confirm.";

// A browser link's answer as the agent reads it. `unconfirmed`: the link may
// have acted although it did not say so.
struct BrowserAnswer {
  std::expected<nlohmann::json, std::string> result;
  bool unconfirmed = false;
};
BrowserAnswer readBrowserAnswer(const ipc::Outcome& outcome, bool signupFill);

// Plain functions returning the task: GCC 12 mis-compiles temporaries inside
// co_await expressions, so the payloads are built in a named local first.
inline rt::Task<bridge::BridgeResult> ask(bridge::Bridge& bridge, const char* kind,
                                          nlohmann::json payload,
                                          std::chrono::steady_clock::duration limit) {
  return bridge.request(kind, std::move(payload), limit);
}
inline rt::Task<ipc::Outcome> askBrowser(AgentPlatform& platform, std::uint64_t link,
                                         const char* method, nlohmann::json params) {
  return platform.askBrowser(link, method, std::move(params), kBrowserLimit);
}
// The system's confirmation of the user's presence, on a worker.
inline rt::Task<Presence> confirmOnWorker(AgentPlatform& platform, std::string why) {
  return runOnWorker([&platform, why = std::move(why)] { return platform.confirmPresence(why); });
}

// A text member of `value`, empty when absent or not a text.
std::string textOf(const nlohmann::json& value, std::string_view key);

// Shows the approval: the window comes forward, and goes back where it was
// once the decision is in.
class VaultWindowForward {
 public:
  explicit VaultWindowForward(AgentEvents& events);
  ~VaultWindowForward();
  VaultWindowForward(const VaultWindowForward&) = delete;
  VaultWindowForward& operator=(const VaultWindowForward&) = delete;

 private:
  AgentEvents& events_;
  bool wasShown_;
};

}  // namespace obelin::agent
