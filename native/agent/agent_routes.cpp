#include "agent_routes.h"

#include "agent_status.h"
#include "argument_checks.h"

namespace obelin::agent {

namespace {

template <class T>
ipc::Outcome afterChecks(const Checked<T>& checked, const std::string& method) {
  if (!checked) return checked.error();
  return unhandledAgentMethod(method);
}

}  // namespace

ipc::Outcome unhandledAgentMethod(const std::string& method) {
  return std::unexpected("unknown method " + method);
}

rt::Task<ipc::Outcome> handleAgentRequest(AgentState& state, bridge::Bridge* bridge,
                                          const ipc::PeerInfo&, const std::string& method,
                                          const nlohmann::json& params) {
  if (method == "status") {
    if (!bridge) co_return unhandledAgentMethod(method);
    co_return co_await agentStatus(state, *bridge);
  }
  if (method == "request_access") {
    co_return afterChecks(checkRequestAccess(params, state.enabled()), method);
  }
  if (method == "fill") co_return afterChecks(checkFill(params, state.enabled()), method);
  if (method == "release") co_return afterChecks(checkRelease(params), method);
  if (method == "request_session") {
    co_return afterChecks(checkRequestSession(params, state.enabled()), method);
  }
  if (method == "create_account" || method == "account_context") {
    co_return afterChecks(checkSessionPage(params, state.enabled()), method);
  }
  if (method == "write_note")
    co_return afterChecks(checkWriteNote(params, state.enabled()), method);
  if (method == "end_session") co_return afterChecks(checkEndSession(params), method);
  co_return std::unexpected("unknown method " + method);
}

}  // namespace obelin::agent
