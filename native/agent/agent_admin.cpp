/*
 * Carries out what the vault window asks of the agent state: reading the settings, switching
 * sign-ins, revoking access, reporting a lock, and steering an open approval or a session
 * operation. Turning sign-ins off and revoking a session both drop the access first, then wait on
 * a worker for operations already begun, and word the reply by what is left. The state does its
 * own locking, and these functions keep nothing between calls.
 */
#include "agent_admin.h"

#include <unistd.h>

#include <array>

#include "browser_link_check.h"
#include "run_on_worker.h"

namespace obelin::agent {

using nlohmann::json;

namespace {

// readlink adds no terminating null, so the string is built from the returned length. A failed
// call gives an empty path.
std::string ownExecutable() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  return length > 0 ? std::string(path.data(), static_cast<std::size_t>(length)) : std::string();
}

// Waits for the operations on a worker, so no runtime thread blocks.
rt::Task<UnfinishedChanges> waitOnWorker(AgentState& state, std::vector<std::string> opIds) {
  // The ids move into the task, while the state is held by reference and must outlive the worker's
  // run.
  return runOnWorker([&state, ids = std::move(opIds)] { return state.waitForOperations(ids); });
}

std::string butText(std::string_view head, const UnfinishedChanges& left) {
  return std::string(head) + ", and nothing new can start. But " + left.clauses() +
         ". Check the website and the item in Obelin.";
}

}  // namespace

json agentSettings(AgentState& state) {
  AgentPlatform& platform = state.platform();
  return {{"enabled", state.enabled()},
          {"exePath", ownExecutable()},
          {"os", "linux"},
          {"websites", platform.offersBrowserLinks()},
          {"apps", platform.offersAppDevelopers()},
          {"websitesUnavailable", kBrowserLinkUnavailable},
          {"appsUnavailable", kAppDeveloperUnavailable}};
}

rt::Task<AdminResult> setAgentSignIns(AgentState& state, bool enabled) {
  // The setting reaches the disk before memory changes, so a failed save returns an error and
  // leaves the running state, its grants and its sessions untouched.
  auto directory = ensureDataDirectory(state.environment());
  if (!directory) co_return std::unexpected("Couldn't save the setting: " + directory.error());
  if (auto written = writeAgentSignInsEnabled(*directory, enabled); !written)
    co_return std::unexpected("Couldn't save the setting: " + written.error());

  std::vector<std::string> opIds = state.setEnabled(enabled);
  if (enabled) {
    state.logChanged("You", "settings", std::nullopt, std::nullopt, "agent sign-ins turned on");
    co_return nullptr;
  }
  const UnfinishedChanges left = co_await waitOnWorker(state, std::move(opIds));
  if (left.empty()) {
    state.logChanged("You", "settings", std::nullopt, std::nullopt, "agent sign-ins turned off");
    co_return nullptr;
  }
  state.logChanged("You", "settings", std::nullopt, std::nullopt,
                   "agent sign-ins turned off; " + left.summary());
  co_return butText("Agent sign-ins are off", left);
}

rt::Task<AdminResult> revokeAgentAccess(AgentState& state, std::string id) {
  // The id is tried as a grant first and as a session second. One that matches neither, such as a
  // grant already released, answers false.
  if (auto grant = state.revokeGrant(id)) {
    state.logChanged(grant->client, "revoke", grant->itemTitle, displayForm(grant->target),
                     "revoked by you");
    co_return true;
  }
  auto revoked = state.revokeSession(id);
  if (!revoked) co_return false;
  auto& [session, opIds] = *revoked;
  // The overview drops the session at once, before the wait.
  state.events().changed();
  const UnfinishedChanges left = co_await waitOnWorker(state, std::move(opIds));
  if (left.empty()) {
    state.logChanged(session.client, "revoke", session.identityTitle, sitesDisplay(session),
                     "session revoked by you");
    co_return true;
  }
  state.logChanged(session.client, "revoke", session.identityTitle, sitesDisplay(session),
                   "session revoked by you; " + left.summary());
  co_return butText("The session is revoked", left);
}

void reportVaultState(AgentState& state, bool unlocked) {
  state.setVaultUnlocked(unlocked);
  if (unlocked) return;
  const std::size_t dropped = state.dropForLock();
  // A repeated report while locked finds nothing left to drop and adds no activity entry.
  if (dropped == 0) return;
  state.logChanged("Obelin", "lock", std::nullopt, std::nullopt,
                   "vault locked: " + std::to_string(dropped) +
                       (dropped == 1 ? " grant" : " grants") + " dropped");
}

AdminResult checkApprovalApp(AgentState& state, const std::string& approvalId) {
  auto app = state.pendingAppTarget(approvalId);
  if (!app) return std::unexpected(app.error());
  auto team = state.platform().verifyAppDeveloper(*app);
  // A failed developer check isn't an error here: it stores an empty team, replacing an earlier
  // result, and answers with a null teamId.
  std::optional<std::string> teamId;
  if (team) teamId = *team;
  state.storeApprovalTeam(approvalId, teamId);
  return json{{"teamId", teamId ? json(*teamId) : json(nullptr)}};
}

rt::Task<AdminResult> checkApprovalAppOnWorker(AgentState& state, std::string approvalId) {
  return runOnWorker([&state, id = std::move(approvalId)] { return checkApprovalApp(state, id); });
}

AdminResult commitSessionOperation(AgentState& state, const std::string& opId,
                                   const std::string& account) {
  if (auto committed = state.commitOperation(opId, account); !committed)
    return std::unexpected(committed.error());
  return nullptr;
}

void finishSessionOperation(AgentState& state, const std::string& opId) {
  // The operation stops counting as running, which lets a waiting turn-off or revoke go on.
  state.operationDone(opId);
}

}  // namespace obelin::agent
