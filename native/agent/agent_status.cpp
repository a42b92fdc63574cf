/*
 * Answers an agent's status request with the vault window's reply, the setting and the platform's
 * abilities; the last two are read after the reply arrives.
 */
#include "agent_status.h"

namespace obelin::agent {

rt::Task<ipc::Outcome> agentStatus(AgentState& state, bridge::Bridge& bridge) {
  // Inside the agent server's 10 s answer limit.
  auto reply = co_await bridge.request("status", nlohmann::json::object(), std::chrono::seconds(5));
  // Without a reply the agent gets an error rather than an assumed vault state.
  if (!reply) co_return std::unexpected(std::string(kVaultNotResponding));

  // Stays "locked" when the reply is malformed or names a status other than the two accepted
  // below.
  std::string vault = "locked";
  if (reply->is_object() && reply->contains("status")) {
    const nlohmann::json& status = reply->at("status");
    if (status == "no-account" || status == "unlocked") vault = status.get<std::string>();
  }
  AgentPlatform& platform = state.platform();
  co_return nlohmann::json{{"app", "running"},
                           {"vault", vault},
                           {"agentsEnabled", state.enabled()},
                           {"browserConnected", platform.verifyBrowserLink().has_value()},
                           {"websiteSignIns", platform.offersBrowserLinks()},
                           {"appSignIns", platform.offersAppDevelopers()}};
}

}  // namespace obelin::agent
