#pragma once

// The desktop application's agent state: the setting "Let AI agents request
// sign-ins", the grants, sessions and operations, the one approval that may be
// open, and the activity log. One lock guards it all; it is only held for
// short work, never across a request to the vault window, a wait for the user
// or the wait for running changes.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "agent_events.h"
#include "agent_platform.h"
#include "agent_records.h"
#include "data_directory.h"
#include "pipe_server.h"

namespace obelin::agent {

inline constexpr std::string_view kAgentSignInsOff =
    "AI agent sign-ins are turned off in Obelin. Ask the user to open Obelin > Settings > AI "
    "agents and turn on \"Let AI agents request sign-ins\".";
inline constexpr std::string_view kUnknownGrant =
    "Unknown or expired grant. Ask for access again with obelin_request_access.";
inline constexpr std::string_view kUnknownSession =
    "Unknown or expired session. Ask for one again with obelin_request_session.";
inline constexpr std::string_view kCommitFailed =
    "The session ended (revoked, expired, or Obelin was locked) before Obelin made the change. "
    "Nothing was changed.";
inline constexpr std::size_t kActivityLimit = 200;
inline constexpr auto kOperationsWait = std::chrono::seconds(30);

// `enabled` from agents.json in `dataDir`; off when the file is missing,
// unreadable, not a JSON object, or the member is not a boolean.
bool readAgentSignInsEnabled(const std::filesystem::path& dataDir);
// Replaces agents.json (owner-only) through a temporary file, so a failed
// write leaves the old file whole.
std::expected<void, std::string> writeAgentSignInsEnabled(const std::filesystem::path& dataDir,
                                                          bool enabled);

// Clocks, replaceable so tests can move time.
struct AgentClock {
  std::function<std::chrono::steady_clock::time_point()> steady = [] {
    return std::chrono::steady_clock::now();
  };
  std::function<std::int64_t()> wallMs = [] {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
  };
};

// What was still running or never confirmed when sessions were dropped.
struct UnfinishedChanges {
  std::vector<OperationKind> running;
  std::vector<OperationKind> unconfirmed;
  bool empty() const { return running.empty() && unconfirmed.empty(); }
  // "N change(s) still running, M sent but not confirmed"
  std::string summary() const;
  // The clauses joined by "; and ".
  std::string clauses() const;
};

enum class SessionCheckFailure { Unknown, OtherAccount, NotAllowed, SiteNotAllowed };

class AgentState : public ipc::PeerWatcher {
 public:
  explicit AgentState(bool enabled);
  // The setting as saved in the data directory.
  static bool loadEnabled(const EnvLookup& env = processEnvironment());

  // Wiring; both must outlive the state. Without them: no events, and this
  // system's platform, which verifies nothing.
  void setEvents(AgentEvents* events) { events_ = events; }
  void setPlatform(AgentPlatform* platform) { platform_ = platform; }
  void setClock(AgentClock clock) { clock_ = std::move(clock); }
  void setDataDirectoryLookup(EnvLookup env) { env_ = std::move(env); }
  AgentEvents& events();
  AgentPlatform& platform();
  const EnvLookup& environment() const { return env_; }
  std::int64_t nowMs() const { return clock_.wallMs(); }
  std::chrono::steady_clock::time_point steadyNow() const { return clock_.steady(); }

  bool enabled() const;

  // --- Activity ---
  void log(std::string client, std::string action, std::optional<std::string> item,
           std::optional<std::string> target, std::string result);
  // Logs and emits "agent:changed".
  void logChanged(std::string client, std::string action, std::optional<std::string> item,
                  std::optional<std::string> target, std::string result);

  // --- Setting, lock, overview ---
  // Sets the setting in memory; turning off drops grants and sessions, moves
  // the lock generation and cancels an open approval. Returns the operations
  // of the dropped sessions, to wait for.
  std::vector<std::string> setEnabled(bool enabled);
  // Drops every grant and session; the count dropped.
  std::size_t dropForLock();
  std::uint64_t lockGeneration() const;
  nlohmann::json overview();

  // Whether the vault window's vault is unlocked, as it last said.
  void setVaultUnlocked(bool unlocked);
  bool vaultUnlocked() const;

  // --- Connections ---
  void peersChanged(const ipc::Peers& peers) override;
  // The peer lists as numbers (peersChanged's work, also for tests).
  void connectionsChanged(std::set<std::uint64_t> agents, std::set<std::uint64_t> browsers);
  bool agentConnected(std::uint64_t connection) const;
  bool browserConnected(std::uint64_t connection) const;

  // --- Pending approval ---
  // False when one is open already.
  bool openApproval(PendingApproval approval);
  // Clears the approval when it is still `id`; what it held then.
  std::optional<PendingApproval> closeApproval(const std::string& id);
  // agent_check_app's bookkeeping.
  std::expected<AppTarget, std::string> pendingAppTarget(const std::string& id) const;
  void storeApprovalTeam(const std::string& id, std::optional<std::string> teamId);

  // --- Grants ---
  void addGrant(Grant grant);
  // fill step 2: looks up and marks in use, or the error for the agent.
  std::expected<Grant, std::string> beginFill(const std::string& grantId, std::uint64_t connection,
                                              bool browserTarget);
  // The grant check run before typing and each typing step.
  bool grantStillValid(const std::string& grantId, std::uint64_t connection) const;
  // Clears in use; removes a once-grant after a successful fill.
  void endFill(const std::string& grantId, bool succeeded);
  std::optional<Grant> releaseGrant(const std::string& grantId, std::uint64_t connection);
  std::optional<Grant> revokeGrant(const std::string& grantId);

  // --- Sessions and operations ---
  void addSession(Session session);
  std::expected<Session, std::string> checkSession(const std::string& sessionId,
                                                   std::uint64_t connection, OperationKind kind,
                                                   const std::string& origin,
                                                   const std::string& account);
  // The session when it still exists for that connection and has not expired.
  std::optional<Session> liveSession(const std::string& sessionId, std::uint64_t connection);
  std::string registerOperation(const std::string& sessionId, std::uint64_t connection,
                                OperationKind kind);
  std::expected<void, std::string> commitOperation(const std::string& opId,
                                                   const std::string& account);
  // Stops counting the operation as running.
  void operationDone(const std::string& opId);
  // A fill sent to the browser that never confirmed it.
  void markUnconfirmed(const std::string& opId);
  std::optional<Session> endSession(const std::string& sessionId, std::uint64_t connection);
  // Removes the session; its operations, to wait for.
  std::optional<std::pair<Session, std::vector<std::string>>> revokeSession(
      const std::string& sessionId);
  // Blocking (run it on a worker): waits up to `limit` until none of the
  // operations runs, then forgets them and tells what was left unfinished.
  UnfinishedChanges waitForOperations(const std::vector<std::string>& opIds,
                                      std::chrono::steady_clock::duration limit = kOperationsWait);

 private:
  void purgeExpiredGrantsLocked();
  void purgeExpiredSessionsLocked();
  std::vector<std::string> dropAllLocked();

  mutable std::mutex mutex_;
  std::condition_variable operationsIdle_;
  AgentEvents* events_ = nullptr;
  AgentPlatform* platform_ = nullptr;
  AgentClock clock_;
  EnvLookup env_ = processEnvironment();

  bool enabled_;
  bool vaultUnlocked_ = false;
  std::uint64_t lockGeneration_ = 0;
  std::set<std::uint64_t> agents_;
  std::set<std::uint64_t> browsers_;
  std::optional<PendingApproval> pending_;
  std::map<std::string, Grant> grants_;
  std::map<std::string, Session> sessions_;
  std::map<std::string, Operation> operations_;
  std::vector<ActivityEntry> activity_;  // oldest first
};

}  // namespace obelin::agent
