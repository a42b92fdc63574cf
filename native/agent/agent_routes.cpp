#include "agent_routes.h"

#include <functional>
#include <map>

#include "access_requests.h"
#include "agent_status.h"
#include "sessions.h"

namespace obelin::agent {

using nlohmann::json;

namespace {

using Handler = std::function<rt::Task<ipc::Outcome>(AgentCall)>;

rt::Task<ipc::Outcome> status(AgentCall call) {
  co_return co_await agentStatus(call.state, call.bridge);
}

// Each handler runs its own argument checks first: the two request methods
// log a call made while sign-ins are off before anything else.
const std::map<std::string, Handler, std::less<>>& agentMethods() {
  static const std::map<std::string, Handler, std::less<>> methods = {
      {"status", status},
      {"request_access", requestAccess},
      {"fill", fillWithGrant},
      {"release", releaseGrant},
      {"request_session", requestSession},
      {"create_account", createAccount},
      {"account_context", accountContext},
      {"write_note", writeNote},
      {"end_session", endSession},
  };
  return methods;
}

}  // namespace

ipc::Outcome unhandledAgentMethod(const std::string& method) {
  return std::unexpected("unknown method " + method);
}

rt::Task<ipc::Outcome> handleAgentRequest(AgentState& state, bridge::Bridge* bridge,
                                          const ipc::PeerInfo& peer, const std::string& method,
                                          const json& params) {
  const auto found = agentMethods().find(method);
  if (found == agentMethods().end() || !bridge) co_return unhandledAgentMethod(method);
  co_return co_await found->second(AgentCall{state, *bridge, peer, params});
}

}  // namespace obelin::agent
