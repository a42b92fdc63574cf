#pragma once

// Requests from agent connections, routed by a table of method -> argument
// checks -> handler: the checks answer a call that fails them, and only a
// call that passes reaches the agent work behind it.

#include <nlohmann/json.hpp>
#include <string>

#include "agent_state.h"
#include "bridge.h"
#include "message.h"
#include "pipe_server.h"
#include "runtime.h"

namespace obelin::agent {

// `bridge` reaches the vault window; without one (tests of the checks alone),
// methods that need the vault are answered as unhandled.
rt::Task<ipc::Outcome> handleAgentRequest(AgentState& state, bridge::Bridge* bridge,
                                          const ipc::PeerInfo& peer, const std::string& method,
                                          const nlohmann::json& params);

// Where a call goes once its arguments passed: grants, fills and sessions
// are not handled in this build, so it is answered like any method nothing
// handles.
ipc::Outcome unhandledAgentMethod(const std::string& method);

}  // namespace obelin::agent
