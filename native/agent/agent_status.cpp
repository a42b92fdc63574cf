#include "agent_status.h"

#include "browser_link_check.h"

namespace obelin::agent {

rt::Task<ipc::Outcome> agentStatus(const AgentState& state, bridge::Bridge& bridge) {
  // Inside the agent server's 10 s answer limit.
  auto reply = co_await bridge.request("status", nlohmann::json::object(), std::chrono::seconds(5));
  if (!reply) co_return std::unexpected(std::string(kVaultNotResponding));

  std::string vault = "locked";
  if (reply->is_object() && reply->contains("status")) {
    const nlohmann::json& status = reply->at("status");
    if (status == "no-account" || status == "unlocked") vault = status.get<std::string>();
  }
  // Neither browser links nor app developers can be verified on this system.
  co_return nlohmann::json{{"app", "running"},
                           {"vault", vault},
                           {"agentsEnabled", state.enabled()},
                           {"browserConnected", verifyBrowserLink().has_value()},
                           {"websiteSignIns", false},
                           {"appSignIns", false}};
}

}  // namespace obelin::agent
