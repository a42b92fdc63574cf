#pragma once

// The agent's sign-in requests and the grants they leave: request_access,
// fill and release.

#include "agent_call.h"

namespace obelin::agent {

rt::Task<ipc::Outcome> requestAccess(AgentCall call);
rt::Task<ipc::Outcome> fillWithGrant(AgentCall call);
rt::Task<ipc::Outcome> releaseGrant(AgentCall call);

}  // namespace obelin::agent
