#pragma once

// Agent sessions: request_session, create_account, account_context,
// write_note and end_session.

#include "agent_call.h"

namespace obelin::agent {

inline constexpr std::string_view kVaultLocked =
    "Obelin is locked. Ask the user to unlock Obelin, then try again.";

rt::Task<ipc::Outcome> requestSession(AgentCall call);
rt::Task<ipc::Outcome> createAccount(AgentCall call);
rt::Task<ipc::Outcome> accountContext(AgentCall call);
rt::Task<ipc::Outcome> writeNote(AgentCall call);
rt::Task<ipc::Outcome> endSession(AgentCall call);

}  // namespace obelin::agent
