#pragma once

#include "agent_state.h"
#include "bridge.h"
#include "message.h"
#include "runtime.h"

namespace obelin::agent {

inline constexpr std::string_view kVaultNotResponding =
    "Obelin is running, but its vault window isn't responding. Open Obelin and try again.";

// The agent's view of Obelin: the vault's state from the vault window, the
// setting, and what this system can verify.
rt::Task<ipc::Outcome> agentStatus(AgentState& state, bridge::Bridge& bridge);

}  // namespace obelin::agent
