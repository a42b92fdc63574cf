#include "agent_routes.h"

#include <functional>
#include <map>

#include "access_requests.h"
#include "agent_status.h"
#include "argument_checks.h"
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

template <class T>
ipc::Outcome refusedOr(Checked<T> checked, const std::string& method) {
  if (!checked) return std::move(checked.error());
  return unhandledAgentMethod(method);
}

// Without a vault window (tests of the checks alone) a call still meets its argument checks
// and the sign-ins setting; what passes them has nothing to answer it.
ipc::Outcome checksAlone(const AgentState& state, const std::string& method, const json& params) {
  const bool enabled = state.enabled();
  if (method == "request_access") return refusedOr(checkRequestAccess(params, enabled), method);
  if (method == "fill") return refusedOr(checkFill(params, enabled), method);
  if (method == "release") return refusedOr(checkRelease(params), method);
  if (method == "request_session") return refusedOr(checkRequestSession(params, enabled), method);
  if (method == "create_account" || method == "account_context") {
    return refusedOr(checkSessionPage(params, enabled), method);
  }
  if (method == "write_note") return refusedOr(checkWriteNote(params, enabled), method);
  if (method == "end_session") return refusedOr(checkEndSession(params), method);
  return unhandledAgentMethod(method);
}

}  // namespace

ipc::Outcome unhandledAgentMethod(const std::string& method) {
  return std::unexpected("unknown method " + method);
}

rt::Task<ipc::Outcome> handleAgentRequest(AgentState& state, bridge::Bridge* bridge,
                                          const ipc::PeerInfo& peer, const std::string& method,
                                          const json& params) {
  const auto found = agentMethods().find(method);
  if (found == agentMethods().end()) co_return unhandledAgentMethod(method);
  if (!bridge) co_return checksAlone(state, method, params);
  co_return co_await found->second(AgentCall{state, *bridge, peer, params});
}

}  // namespace obelin::agent
