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

// `bridge` reaches the vault window; without one every method is answered
// as unhandled.
rt::Task<ipc::Outcome> handleAgentRequest(AgentState& state, bridge::Bridge* bridge,
                                          const ipc::PeerInfo& peer, const std::string& method,
                                          const nlohmann::json& params);

// The answer to a method nothing handles.
ipc::Outcome unhandledAgentMethod(const std::string& method);

}  // namespace obelin::agent
