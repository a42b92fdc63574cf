#include "agent_routes.h"

#include <functional>
#include <map>
#include <optional>

#include "agent_status.h"
#include "argument_checks.h"

namespace obelin::agent {

using nlohmann::json;

namespace {

// One request as the table's checks and handlers see it.
struct AgentCall {
  AgentState& state;
  bridge::Bridge* bridge;
  const ipc::PeerInfo& peer;
  const std::string& method;
  const json& params;
};

// The call's final answer when a check fails; nothing when it may go on.
using Check = std::function<std::optional<ipc::Outcome>(const AgentCall&)>;
using Handler = std::function<rt::Task<ipc::Outcome>(const AgentCall&)>;

// A method: its argument checks run first, and the handler only after they pass.
struct AgentMethod {
  Check check;  // empty for a method without arguments
  Handler handler;
};

template <class T>
Check checkedBy(Checked<T> (*check)(const json&, bool)) {
  return [check](const AgentCall& call) -> std::optional<ipc::Outcome> {
    auto checked = check(call.params, call.state.enabled());
    if (!checked) return std::move(checked.error());
    return std::nullopt;
  };
}

template <class T>
Check checkedBy(Checked<T> (*check)(const json&)) {
  return [check](const AgentCall& call) -> std::optional<ipc::Outcome> {
    auto checked = check(call.params);
    if (!checked) return std::move(checked.error());
    return std::nullopt;
  };
}

rt::Task<ipc::Outcome> status(const AgentCall& call) {
  if (!call.bridge) co_return unhandledAgentMethod(call.method);
  co_return co_await agentStatus(call.state, *call.bridge);
}

rt::Task<ipc::Outcome> unhandled(const AgentCall& call) {
  co_return unhandledAgentMethod(call.method);
}

const std::map<std::string, AgentMethod, std::less<>>& agentMethods() {
  static const std::map<std::string, AgentMethod, std::less<>> methods = {
      {"status", {{}, status}},
      {"request_access", {checkedBy(checkRequestAccess), unhandled}},
      {"fill", {checkedBy(checkFill), unhandled}},
      {"release", {checkedBy(checkRelease), unhandled}},
      {"request_session", {checkedBy(checkRequestSession), unhandled}},
      {"create_account", {checkedBy(checkSessionPage), unhandled}},
      {"account_context", {checkedBy(checkSessionPage), unhandled}},
      {"write_note", {checkedBy(checkWriteNote), unhandled}},
      {"end_session", {checkedBy(checkEndSession), unhandled}},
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
  if (found == agentMethods().end()) co_return unhandledAgentMethod(method);
  const AgentMethod& entry = found->second;
  const AgentCall call{state, bridge, peer, method, params};
  if (entry.check) {
    if (auto answer = entry.check(call)) co_return std::move(*answer);
  }
  co_return co_await entry.handler(call);
}

}  // namespace obelin::agent
