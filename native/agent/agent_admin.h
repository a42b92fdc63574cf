#pragma once

// The vault window's native commands for agents: the settings card, the
// overview, turning sign-ins on and off, revoking, the vault's lock state,
// the app check of an open approval and the commit steps of session changes.

#include <expected>
#include <nlohmann/json.hpp>
#include <string>

#include "agent_state.h"
#include "runtime.h"

namespace obelin::agent {

using AdminResult = std::expected<nlohmann::json, std::string>;

// {enabled, exePath, os, websites, apps, websitesUnavailable, appsUnavailable}
nlohmann::json agentSettings(AgentState& state);
// null, or the text about changes still running at turn-off.
rt::Task<AdminResult> setAgentSignIns(AgentState& state, bool enabled);
// true / false, or the text about a session's unfinished changes.
rt::Task<AdminResult> revokeAgentAccess(AgentState& state, std::string id);
// Drops grants and sessions when the vault is no longer unlocked.
void reportVaultState(AgentState& state, bool unlocked);
// Blocking: runs the developer check.
AdminResult checkApprovalApp(AgentState& state, const std::string& approvalId);
rt::Task<AdminResult> checkApprovalAppOnWorker(AgentState& state, std::string approvalId);
AdminResult commitSessionOperation(AgentState& state, const std::string& opId,
                                   const std::string& account);
void finishSessionOperation(AgentState& state, const std::string& opId);

}  // namespace obelin::agent
