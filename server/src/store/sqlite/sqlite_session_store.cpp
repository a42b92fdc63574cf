/*
 * Stores sign-in sessions and remembered devices in two SQLite tables, each looked up by the hash
 * of a token. The record types don't carry that hash, so it is passed in beside them on insert and
 * never selected on a read. Sessions have a fixed expiry column that removeExpired sweeps, while
 * devices lapse by disuse: the caller gives a cutoff and touchDevice moves a device past it. Most
 * removals also match on the account, which keeps one account's id from deleting another's row.
 */
#include "store/sqlite/sqlite_session_store.h"

namespace obelin::server {
namespace {

// Reads columns by position, so the SELECT lists in byTokenHash and list must both keep this
// order: four text columns, then three integers.
SessionRecord sessionFromRow(const Row& r) {
  return SessionRecord{r.text(0),    r.text(1),    r.text(2),   r.text(3),
                       r.integer(4), r.integer(5), r.integer(6)};
}

// Also positional; deviceByTokenHash and devices must select id, name, created_at and last_used_at
// in that order.
TrustedDevice deviceFromRow(const Row& r) {
  return TrustedDevice{r.text(0), r.text(1), r.integer(2), r.integer(3)};
}

}  // namespace

void SqliteSessionStore::insert(const SessionRecord& s, const std::string& tokenHash) {
  db_.exec(
      "INSERT INTO sessions (id, account_id, token_hash, kind, device_name, created_at, "
      "last_used_at, expires_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      s.id, s.accountId, tokenHash, s.kind, s.deviceName, s.createdAt, s.lastUsedAt, s.expiresAt);
}

// The query doesn't look at expires_at, so a session past its expiry is still returned until
// removeExpired deletes it. The record includes expiresAt for the caller to compare.
std::optional<SessionRecord> SqliteSessionStore::byTokenHash(const std::string& tokenHash) {
  return db_.one(
      "SELECT id, account_id, kind, device_name, created_at, last_used_at, expires_at "
      "FROM sessions WHERE token_hash = ?",
      sessionFromRow, tokenHash);
}

// Moves only last_used_at; expires_at stays as inserted, so using a session doesn't lengthen it.
void SqliteSessionStore::touch(const std::string& id, std::int64_t at) {
  db_.exec("UPDATE sessions SET last_used_at = ? WHERE id = ?", at, id);
}

std::vector<SessionRecord> SqliteSessionStore::list(const std::string& accountId,
                                                    const std::string& kind) {
  std::vector<SessionRecord> out;
  // Oldest session first. The kind filter is an exact match, so one call lists one kind.
  db_.each(
      "SELECT id, account_id, kind, device_name, created_at, last_used_at, expires_at "
      "FROM sessions WHERE account_id = ? AND kind = ? ORDER BY created_at",
      [&](Row r) { out.push_back(sessionFromRow(r)); }, accountId, kind);
  return out;
}

// Needs both the account and the id to match. An id that belongs to another account deletes
// nothing and returns false, the same answer as for an unknown id.
bool SqliteSessionStore::remove(const std::string& accountId, const std::string& id) {
  db_.exec("DELETE FROM sessions WHERE account_id = ? AND id = ?", accountId, id);
  return db_.changes() > 0;
}

void SqliteSessionStore::removeByTokenHash(const std::string& tokenHash) {
  db_.exec("DELETE FROM sessions WHERE token_hash = ?", tokenHash);
}

// Covers sessions of every kind and returns how many went: with sessions a, b and c and keepId b,
// it deletes two. A keepId that matches none of them removes them all.
std::int64_t SqliteSessionStore::removeAllExcept(const std::string& accountId,
                                                 const std::string& keepId) {
  db_.exec("DELETE FROM sessions WHERE account_id = ? AND id != ?", accountId, keepId);
  return db_.changes();
}

// The bound is inclusive: a session expiring at 1000 survives a sweep at 999 and goes in one at
// 1000.
void SqliteSessionStore::removeExpired(std::int64_t now) {
  db_.exec("DELETE FROM sessions WHERE expires_at <= ?", now);
}

void SqliteSessionStore::insertDevice(const std::string& accountId, const TrustedDevice& d,
                                      const std::string& tokenHash) {
  db_.exec(
      "INSERT INTO trusted_devices (id, account_id, token_hash, device_name, created_at, "
      "last_used_at) VALUES (?, ?, ?, ?, ?, ?)",
      d.id, accountId, tokenHash, d.deviceName, d.createdAt, d.lastUsedAt);
}

// A device matches only if it was used strictly after since: with since at 500, a last use at 500
// fails and one at 501 passes. A stale device looks the same as an unknown one, an empty result,
// though its row remains.
std::optional<TrustedDevice> SqliteSessionStore::deviceByTokenHash(const std::string& accountId,
                                                                   const std::string& tokenHash,
                                                                   std::int64_t since) {
  return db_.one(
      "SELECT id, device_name, created_at, last_used_at FROM trusted_devices "
      "WHERE account_id = ? AND token_hash = ? AND last_used_at > ?",
      deviceFromRow, accountId, tokenHash, since);
}

// Moving last_used_at forward is what keeps a device ahead of the cutoff used by deviceByTokenHash
// and devices.
void SqliteSessionStore::touchDevice(const std::string& id, std::int64_t at) {
  db_.exec("UPDATE trusted_devices SET last_used_at = ? WHERE id = ?", at, id);
}

// Applies the same strict cutoff as deviceByTokenHash, so for an equal since the list holds just
// the devices that lookup would still accept.
std::vector<TrustedDevice> SqliteSessionStore::devices(const std::string& accountId,
                                                       std::int64_t since) {
  std::vector<TrustedDevice> out;
  db_.each(
      "SELECT id, device_name, created_at, last_used_at FROM trusted_devices "
      "WHERE account_id = ? AND last_used_at > ? ORDER BY created_at",
      [&](Row r) { out.push_back(deviceFromRow(r)); }, accountId, since);
  return out;
}

bool SqliteSessionStore::removeDevice(const std::string& accountId, const std::string& id) {
  db_.exec("DELETE FROM trusted_devices WHERE account_id = ? AND id = ?", accountId, id);
  // True only when this DELETE removed a row, so a wrong account and a missing id both give false.
  return db_.changes() > 0;
}

void SqliteSessionStore::removeDeviceByTokenHash(const std::string& accountId,
                                                 const std::string& tokenHash) {
  db_.exec("DELETE FROM trusted_devices WHERE account_id = ? AND token_hash = ?", accountId,
           tokenHash);
}

// Spares a device by token hash, not by id as removeAllExcept does for sessions. It ignores last
// use, so stale devices are deleted and counted too.
std::int64_t SqliteSessionStore::removeDevicesExcept(const std::string& accountId,
                                                     const std::string& keepHash) {
  db_.exec("DELETE FROM trusted_devices WHERE account_id = ? AND token_hash != ?", accountId,
           keepHash);
  return db_.changes();
}

}  // namespace obelin::server
