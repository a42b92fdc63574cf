/*
 * Keeps the sign-ins setting, grants, sessions, operations, the one open approval and the activity
 * list behind a single mutex, and stores only the setting on disk. A fill runs from beginFill
 * through grantStillValid to endFill; a session change runs from checkSession through
 * registerOperation and commitOperation to operationDone. Dropping access removes the grant or
 * session at once, so a later check or commit fails, while operation records outlive their session
 * so that waitForOperations can tell what was still under way. Events are raised after the mutex
 * is released.
 */
#include "agent_state.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>

namespace obelin::agent {

using nlohmann::json;

// Sign-ins count as on only when the file holds an object whose "enabled" is the boolean true. A
// missing file, broken JSON or a value such as 1 or "true" reads as off.
bool readAgentSignInsEnabled(const std::filesystem::path& dataDir) {
  std::ifstream in(dataDir / "agents.json", std::ios::binary);
  if (!in) return false;
  // With exceptions turned off, broken JSON yields a discarded value, which fails the object test
  // below.
  const auto settings = json::parse(in, nullptr, false);
  if (!settings.is_object()) return false;
  const auto enabled = settings.find("enabled");
  return enabled != settings.end() && enabled->is_boolean() && enabled->get<bool>();
}

std::expected<void, std::string> writeAgentSignInsEnabled(const std::filesystem::path& dataDir,
                                                          bool enabled) {
  const std::filesystem::path target = dataDir / "agents.json";
  // The text goes to a temporary file in the same directory and is renamed over the target, so a
  // reader finds either the old settings or the new ones, not a half-written file.
  const std::filesystem::path temporary = dataDir / "agents.json.tmp";
  const std::string text = json{{"enabled", enabled}}.dump();
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return std::unexpected(std::string(std::strerror(errno)));
  // The data is flushed before the rename, so the new name isn't given to contents that haven't
  // reached the disk.
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size()) &&
                       ::fsync(fd) == 0;
  // Saved now because close may overwrite errno.
  const int writeErrno = errno;
  if (::close(fd) != 0 || !written) {
    ::unlink(temporary.c_str());
    return std::unexpected(std::string(std::strerror(written ? errno : writeErrno)));
  }
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    // Saved before unlink, which may set errno itself.
    const int renameErrno = errno;
    ::unlink(temporary.c_str());
    return std::unexpected(std::string(std::strerror(renameErrno)));
  }
  return {};
}

std::string UnfinishedChanges::summary() const {
  if (empty()) return "nothing was still running";
  // Two running changes and one unconfirmed give "2 change(s) still running, 1 sent but not
  // confirmed".
  return std::to_string(running.size()) + " change(s) still running, " +
         std::to_string(unconfirmed.size()) + " sent but not confirmed";
}

// Each kind is named once per list, however many operations of it there are. Two account creations
// and one notes write still running give two clauses, joined by "; and ".
std::string UnfinishedChanges::clauses() const {
  std::vector<std::string> parts;
  std::set<OperationKind> seen;
  for (OperationKind kind : running) {
    if (seen.insert(kind).second)
      parts.push_back(std::string(kindName(kind)) +
                      " was still under way after 30 seconds and may still finish");
  }
  // Cleared so that a kind already named as running can be named again as unconfirmed, which is a
  // different message.
  seen.clear();
  for (OperationKind kind : unconfirmed) {
    if (seen.insert(kind).second)
      parts.push_back(std::string(kindName(kind)) +
                      " was sent to the browser, which never confirmed it, so it may still have "
                      "happened");
  }
  std::string joined;
  for (const std::string& part : parts) {
    if (!joined.empty()) joined += "; and ";
    joined += part;
  }
  return joined;
}

AgentState::AgentState(bool enabled) : enabled_(enabled) {}

bool AgentState::loadEnabled(const EnvLookup& env) {
  return readAgentSignInsEnabled(dataDirectory(env));
}

// Falls back to a silent listener, so callers can raise events without testing for one.
AgentEvents& AgentState::events() {
  static SilentEvents silent;
  return events_ ? *events_ : silent;
}

AgentPlatform& AgentState::platform() {
  static SystemPlatform system;
  return platform_ ? *platform_ : system;
}

bool AgentState::enabled() const {
  std::lock_guard lock(mutex_);
  return enabled_;
}

void AgentState::log(std::string client, std::string action, std::optional<std::string> item,
                     std::optional<std::string> target, std::string result) {
  ActivityEntry entry{clock_.wallMs(), std::move(client), std::move(action),
                      std::move(item), std::move(target), std::move(result)};
  std::lock_guard lock(mutex_);
  // The oldest entry makes room for the new one, so the list doesn't grow past kActivityLimit.
  if (activity_.size() >= kActivityLimit) activity_.erase(activity_.begin());
  activity_.push_back(std::move(entry));
}

void AgentState::logChanged(std::string client, std::string action, std::optional<std::string> item,
                            std::optional<std::string> target, std::string result) {
  log(std::move(client), std::move(action), std::move(item), std::move(target), std::move(result));
  // log has released the mutex by now, so a listener may call overview, which takes it again.
  events().changed();
}

// The caller must hold the mutex. The result names the operations in flight in the dropped
// sessions, plus those marked unconfirmed, and the operation records themselves stay.
std::vector<std::string> AgentState::dropAllLocked() {
  std::vector<std::string> opIds;
  for (const auto& [id, session] : sessions_) {
    opIds.insert(opIds.end(), session.inFlight.begin(), session.inFlight.end());
  }
  for (const auto& [id, operation] : operations_) {
    // An operation can be both in flight and unconfirmed; the search keeps its id from being
    // listed twice.
    if (operation.unconfirmed && std::ranges::find(opIds, id) == opIds.end()) opIds.push_back(id);
  }
  grants_.clear();
  sessions_.clear();
  // Rises with each drop, even when there was nothing to drop, so two equal readings mean that no
  // lock or turn-off came between them.
  ++lockGeneration_;
  return opIds;
}

std::vector<std::string> AgentState::setEnabled(bool enabled) {
  std::optional<std::string> cancelled;
  std::vector<std::string> opIds;
  {
    std::lock_guard lock(mutex_);
    enabled_ = enabled;
    // Turning on drops nothing, so there are no operations to wait for.
    if (enabled) return {};
    opIds = dropAllLocked();
    // Only the id is taken here; the approval stays pending until closeApproval removes it.
    if (pending_) cancelled = pending_->id;
  }
  if (cancelled) events().approvalCancel(*cancelled);
  return opIds;
}

// Counts before dropping, because the maps are empty afterwards. The operation ids are discarded,
// as nothing waits for them on a lock.
std::size_t AgentState::dropForLock() {
  std::lock_guard lock(mutex_);
  const std::size_t count = grants_.size() + sessions_.size();
  dropAllLocked();
  return count;
}

std::uint64_t AgentState::lockGeneration() const {
  std::lock_guard lock(mutex_);
  return lockGeneration_;
}

json AgentState::overview() {
  std::lock_guard lock(mutex_);
  // Expired entries are removed first, so the window isn't shown access that has already run out.
  purgeExpiredGrantsLocked();
  purgeExpiredSessionsLocked();
  json grants = json::array();
  for (const auto& [id, grant] : grants_) {
    grants.push_back({{"id", grant.id},
                      {"client", grant.client},
                      {"itemTitle", grant.itemTitle},
                      {"target", displayForm(grant.target)},
                      {"once", grant.once},
                      {"createdMs", grant.createdMs},
                      {"expiresMs", grant.expiresMs}});
  }
  json sessions = json::array();
  for (const auto& [id, session] : sessions_) {
    sessions.push_back({{"id", session.id},
                        {"client", session.client},
                        {"identityTitle", session.identityTitle},
                        {"sites", sitesDisplay(session)},
                        {"operations", operationLabels(session.operations)},
                        {"createdMs", session.createdMs},
                        {"expiresMs", session.expiresMs}});
  }
  json activity = json::array();
  // Entries are appended as they happen, so walking backwards lists the newest first.
  for (auto entry = activity_.rbegin(); entry != activity_.rend(); ++entry) {
    activity.push_back({{"atMs", entry->atMs},
                        {"client", entry->client},
                        {"action", entry->action},
                        {"item", entry->item ? json(*entry->item) : json(nullptr)},
                        {"target", entry->target ? json(*entry->target) : json(nullptr)},
                        {"result", entry->result}});
  }
  return {{"grants", std::move(grants)},
          {"sessions", std::move(sessions)},
          {"activity", std::move(activity)}};
}

void AgentState::setVaultUnlocked(bool unlocked) {
  std::lock_guard lock(mutex_);
  vaultUnlocked_ = unlocked;
}

bool AgentState::vaultUnlocked() const {
  std::lock_guard lock(mutex_);
  return vaultUnlocked_;
}

void AgentState::peersChanged(const ipc::Peers& peers) {
  std::set<std::uint64_t> agents;
  std::set<std::uint64_t> browsers;
  // Peers that aren't browsers are counted as agents.
  for (const ipc::PeerRecord& peer : peers.list()) {
    (peer.role == ipc::Role::Browser ? browsers : agents).insert(peer.number);
  }
  connectionsChanged(std::move(agents), std::move(browsers));
}

void AgentState::connectionsChanged(std::set<std::uint64_t> agents,
                                    std::set<std::uint64_t> browsers) {
  std::optional<std::string> cancelled;
  bool dropped = false;
  {
    std::lock_guard lock(mutex_);
    agents_ = std::move(agents);
    browsers_ = std::move(browsers);
    // A grant or session tied to a browser ends when either side disconnects; one without a
    // browser depends on its agent alone.
    const auto gone = [this](std::uint64_t connection, std::optional<std::uint64_t> browser) {
      return !agents_.contains(connection) || (browser && !browsers_.contains(*browser));
    };
    // `|=` evaluates its right side even when `dropped` is already true, so the sessions are still
    // swept after a grant was removed. A short-circuiting `||` would skip them.
    dropped |= std::erase_if(grants_, [&](const auto& g) {
                 return gone(g.second.connection, g.second.browser);
               }) > 0;
    dropped |= std::erase_if(sessions_, [&](const auto& s) {
                 return gone(s.second.connection, s.second.browser);
               }) > 0;
    if (pending_ && !agents_.contains(pending_->connection)) cancelled = pending_->id;
  }
  // Both events wait until the lock's scope has closed, since a listener may call back into this
  // state.
  if (cancelled) events().approvalCancel(*cancelled);
  if (dropped) events().changed();
}

bool AgentState::agentConnected(std::uint64_t connection) const {
  std::lock_guard lock(mutex_);
  return agents_.contains(connection);
}

bool AgentState::browserConnected(std::uint64_t connection) const {
  std::lock_guard lock(mutex_);
  return browsers_.contains(connection);
}

// One approval can be open at a time: a second request gets false and leaves the first in place.
bool AgentState::openApproval(PendingApproval approval) {
  std::lock_guard lock(mutex_);
  if (pending_) return false;
  pending_ = std::move(approval);
  return true;
}

std::optional<PendingApproval> AgentState::closeApproval(const std::string& id) {
  std::lock_guard lock(mutex_);
  // The id must match, so a late answer to an earlier request can't close the one that is open
  // now.
  if (!pending_ || pending_->id != id) return std::nullopt;
  return std::exchange(pending_, std::nullopt);
}

std::expected<AppTarget, std::string> AgentState::pendingAppTarget(const std::string& id) const {
  std::lock_guard lock(mutex_);
  if (!pending_ || pending_->id != id) return std::unexpected("That request is no longer open.");
  // An app target always names a bundle id or an exe; this system names exes.
  if (!pending_->target || !pending_->target->app ||
      !(pending_->target->app->bundleId || pending_->target->app->exe))
    return std::unexpected("That request isn't for an app.");
  return *pending_->target->app;
}

void AgentState::storeApprovalTeam(const std::string& id, std::optional<std::string> teamId) {
  std::lock_guard lock(mutex_);
  // The developer check runs without the lock, so the approval may have closed or been replaced
  // meanwhile; its result is then dropped.
  if (pending_ && pending_->id == id) pending_->teamId = std::move(teamId);
}

void AgentState::purgeExpiredGrantsLocked() {
  const auto now = clock_.steady();
  // Expiry is exclusive: a grant whose expiry equals the current time is already gone.
  // grantStillValid draws the same line with `>`.
  std::erase_if(grants_, [now](const auto& g) { return g.second.expiry <= now; });
}

void AgentState::purgeExpiredSessionsLocked() {
  const auto now = clock_.steady();
  std::erase_if(sessions_, [now](const auto& s) { return s.second.expiry <= now; });
  // Runs after the sessions are purged, so finished operations of a session that expired just now
  // go in the same pass. Running ones stay until operationDone.
  std::erase_if(operations_, [this](const auto& o) {
    return !o.second.running && !sessions_.contains(o.second.sessionId);
  });
}

void AgentState::addGrant(Grant grant) {
  std::lock_guard lock(mutex_);
  // Copied first, because the grant is moved from in the next call.
  std::string id = grant.id;
  grants_.insert_or_assign(std::move(id), std::move(grant));
}

std::expected<Grant, std::string> AgentState::beginFill(const std::string& grantId,
                                                        std::uint64_t connection,
                                                        bool browserTarget) {
  std::lock_guard lock(mutex_);
  purgeExpiredGrantsLocked();
  const auto found = grants_.find(grantId);
  // Another connection's grant gets the same answer as an unknown id, so an agent can't learn that
  // it exists.
  if (found == grants_.end() || found->second.connection != connection)
    return std::unexpected(std::string(kUnknownGrant));
  Grant& grant = found->second;
  if (browserTarget && !grant.target.isSite())
    return std::unexpected("This grant is for a desktop app: use target \"app\".");
  if (!browserTarget && grant.target.isSite())
    return std::unexpected("This grant is for a website: use target \"browser\".");
  if (grant.once && grant.inUse)
    return std::unexpected("This one-time grant is already being used.");
  // The mark is set under the same lock as the checks, so two simultaneous fills can't both start
  // on a one-time grant. Each successful beginFill needs an endFill to clear it.
  grant.inUse = true;
  // Returned as a copy, so the fill can go on without the lock even if the grant is removed.
  return grant;
}

// Repeats the checks for a fill in progress, as sign-ins, the connection or the grant may have
// gone since beginFill. It needs the in-use mark, so it is false before beginFill.
bool AgentState::grantStillValid(const std::string& grantId, std::uint64_t connection) const {
  std::lock_guard lock(mutex_);
  if (!enabled_ || !agents_.contains(connection)) return false;
  const auto found = grants_.find(grantId);
  return found != grants_.end() && found->second.connection == connection &&
         found->second.expiry > clock_.steady() && found->second.inUse;
}

void AgentState::endFill(const std::string& grantId, bool succeeded) {
  std::lock_guard lock(mutex_);
  const auto found = grants_.find(grantId);
  // The grant may have been revoked or dropped during the fill, which leaves nothing to update.
  if (found == grants_.end()) return;
  found->second.inUse = false;
  // A one-time grant is spent only by success; after a failed fill it is free to be tried again
  // until it expires.
  if (succeeded && found->second.once) grants_.erase(found);
}

// An agent can give up only a grant of its own connection. The removed grant is returned so that
// the caller can still describe it.
std::optional<Grant> AgentState::releaseGrant(const std::string& grantId,
                                              std::uint64_t connection) {
  std::lock_guard lock(mutex_);
  const auto found = grants_.find(grantId);
  if (found == grants_.end() || found->second.connection != connection) return std::nullopt;
  Grant grant = std::move(found->second);
  grants_.erase(found);
  return grant;
}

// Unlike releaseGrant, this asks for no connection, since the vault window may end any agent's
// grant.
std::optional<Grant> AgentState::revokeGrant(const std::string& grantId) {
  std::lock_guard lock(mutex_);
  const auto found = grants_.find(grantId);
  if (found == grants_.end()) return std::nullopt;
  Grant grant = std::move(found->second);
  grants_.erase(found);
  return grant;
}

void AgentState::addSession(Session session) {
  std::lock_guard lock(mutex_);
  std::string id = session.id;
  sessions_.insert_or_assign(std::move(id), std::move(session));
}

namespace {

bool allows(const SessionOperations& operations, OperationKind kind) {
  switch (kind) {
    case OperationKind::CreateAccount:
      return operations.createAccounts;
    case OperationKind::ReadContext:
      return operations.readNotes;
    case OperationKind::WriteNotes:
      return operations.writeNotes;
  }
  // A kind outside the enum is refused.
  return false;
}

}  // namespace

std::expected<Session, std::string> AgentState::checkSession(const std::string& sessionId,
                                                             std::uint64_t connection,
                                                             OperationKind kind,
                                                             const std::string& origin,
                                                             const std::string& account) {
  std::lock_guard lock(mutex_);
  purgeExpiredSessionsLocked();
  const auto found = sessions_.find(sessionId);
  if (found == sessions_.end() || found->second.connection != connection)
    return std::unexpected(std::string(kUnknownSession));
  const Session& session = found->second;
  // The account is compared on each check, so a session made under one account can't be used once
  // another is unlocked.
  if (session.account != account)
    return std::unexpected(
        "Obelin is now unlocked for a different account, so this session has "
        "ended.");
  if (!allows(session.operations, kind))
    return std::unexpected("The user didn't allow that in this session.");
  const bool siteAllowed =
      origin.starts_with("https://") &&
      (session.allHttps || std::ranges::find(session.origins, origin) != session.origins.end());
  if (!siteAllowed) {
    const std::string shown = origin.starts_with("https://") ? origin.substr(8) : origin;
    return std::unexpected(shown + " isn't one of this session's websites.");
  }
  return session;
}

std::optional<Session> AgentState::liveSession(const std::string& sessionId,
                                               std::uint64_t connection) {
  std::lock_guard lock(mutex_);
  purgeExpiredSessionsLocked();
  const auto found = sessions_.find(sessionId);
  if (found == sessions_.end() || found->second.connection != connection) return std::nullopt;
  return found->second;
}

// The session may have ended since checkSession. The operation is then recorded without being
// listed in flight, and commitOperation refuses it because the session is missing.
std::string AgentState::registerOperation(const std::string& sessionId, std::uint64_t connection,
                                          OperationKind kind) {
  std::string id = newId("op_");
  std::lock_guard lock(mutex_);
  operations_[id] = Operation{id, sessionId, connection, kind, false, true, false};
  if (const auto session = sessions_.find(sessionId); session != sessions_.end())
    session->second.inFlight.insert(id);
  return id;
}

// The last gate before a change is made: everything that could have altered since checkSession is
// tested again under one lock. Each failure gives the same text.
std::expected<void, std::string> AgentState::commitOperation(const std::string& opId,
                                                             const std::string& account) {
  const auto failed = std::unexpected(std::string(kCommitFailed));
  std::lock_guard lock(mutex_);
  if (!enabled_) return failed;
  const auto op = operations_.find(opId);
  // An operation commits once, and only while it runs; a second commit or one after operationDone
  // fails.
  if (op == operations_.end() || op->second.committed || !op->second.running) return failed;
  if (!agents_.contains(op->second.connection)) return failed;
  const auto session = sessions_.find(op->second.sessionId);
  if (session == sessions_.end() || session->second.connection != op->second.connection ||
      session->second.expiry <= clock_.steady() || session->second.account != account ||
      !allows(session->second.operations, op->second.kind))
    return failed;
  op->second.committed = true;
  return {};
}

void AgentState::operationDone(const std::string& opId) {
  {
    std::lock_guard lock(mutex_);
    const auto op = operations_.find(opId);
    if (op == operations_.end()) return;
    op->second.running = false;
    if (const auto session = sessions_.find(op->second.sessionId); session != sessions_.end())
      session->second.inFlight.erase(opId);
    // A fill the browser never confirmed is reported when its session is dropped.
    if (!op->second.unconfirmed) operations_.erase(op);
  }
  // Waiters test their condition again under the mutex, so it is released before they are woken.
  operationsIdle_.notify_all();
}

// Must come before operationDone, which erases a record that isn't marked; after that there is
// nothing left to mark.
void AgentState::markUnconfirmed(const std::string& opId) {
  std::lock_guard lock(mutex_);
  if (const auto op = operations_.find(opId); op != operations_.end())
    op->second.unconfirmed = true;
}

// Operations still running keep their records, but those not yet committed will fail
// commitOperation now that the session is gone.
std::optional<Session> AgentState::endSession(const std::string& sessionId,
                                              std::uint64_t connection) {
  std::lock_guard lock(mutex_);
  const auto found = sessions_.find(sessionId);
  if (found == sessions_.end() || found->second.connection != connection) return std::nullopt;
  Session session = std::move(found->second);
  sessions_.erase(found);
  return session;
}

std::optional<std::pair<Session, std::vector<std::string>>> AgentState::revokeSession(
    const std::string& sessionId) {
  std::lock_guard lock(mutex_);
  const auto found = sessions_.find(sessionId);
  if (found == sessions_.end()) return std::nullopt;
  Session session = std::move(found->second);
  sessions_.erase(found);
  std::vector<std::string> opIds(session.inFlight.begin(), session.inFlight.end());
  // Finished operations have left `inFlight`, so those the browser never confirmed are looked up
  // among the records.
  for (const auto& [id, op] : operations_) {
    if (op.sessionId == sessionId && op.unconfirmed && !session.inFlight.contains(id))
      opIds.push_back(id);
  }
  return std::pair{std::move(session), std::move(opIds)};
}

// Blocks the calling thread until none of the operations runs or the limit passes. The mutex is
// released while waiting, which lets operationDone get in.
UnfinishedChanges AgentState::waitForOperations(const std::vector<std::string>& opIds,
                                                std::chrono::steady_clock::duration limit) {
  std::unique_lock lock(mutex_);
  const auto idle = [&] {
    return std::ranges::none_of(opIds, [&](const std::string& id) {
      const auto op = operations_.find(id);
      // A missing record counts as finished, because operationDone erases confirmed operations.
      return op != operations_.end() && op->second.running;
    });
  };
  operationsIdle_.wait_for(lock, limit, idle);
  UnfinishedChanges left;
  // The state is read afresh whether the wait ended by completion or by time. With one operation
  // running, one finished but unconfirmed and one erased, each list gets one entry and the third
  // is skipped.
  for (const std::string& id : opIds) {
    const auto op = operations_.find(id);
    if (op == operations_.end()) continue;
    if (op->second.running)
      left.running.push_back(op->second.kind);
    else if (op->second.unconfirmed)
      left.unconfirmed.push_back(op->second.kind);
    // Finished records have served their purpose once they are collected; a running one stays so
    // that its operationDone still finds it.
    if (!op->second.running) operations_.erase(op);
  }
  return left;
}

}  // namespace obelin::agent
