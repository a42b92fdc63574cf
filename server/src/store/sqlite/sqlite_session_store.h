/*
 * Declares the SQLite implementation of SessionStore for sessions and remembered devices. The two
 * halves mirror each other but differ in how they age: sessions are swept by removeExpired,
 * devices are filtered by the since cutoff passed to each read. The only state is the borrowed
 * connection.
 */
#pragma once

#include "store/session_store.h"
#include "store/sqlite/database.h"

namespace obelin::server {

class SqliteSessionStore final : public SessionStore {
 public:
  explicit SqliteSessionStore(Db& db) : db_(db) {}

  // The hash travels separately because SessionRecord has no place for it.
  void insert(const SessionRecord& s, const std::string& tokenHash) override;
  std::optional<SessionRecord> byTokenHash(const std::string& tokenHash) override;
  void touch(const std::string& id, std::int64_t at) override;
  std::vector<SessionRecord> list(const std::string& accountId, const std::string& kind) override;
  bool remove(const std::string& accountId, const std::string& id) override;
  void removeByTokenHash(const std::string& tokenHash) override;
  std::int64_t removeAllExcept(const std::string& accountId, const std::string& keepId) override;
  // Takes the time from the caller, as this store holds no clock.
  void removeExpired(std::int64_t now) override;

  void insertDevice(const std::string& accountId, const TrustedDevice& d,
                    const std::string& tokenHash) override;
  // Limited to one account, unlike byTokenHash, which finds the account from the hash.
  std::optional<TrustedDevice> deviceByTokenHash(const std::string& accountId,
                                                 const std::string& tokenHash,
                                                 std::int64_t since) override;
  void touchDevice(const std::string& id, std::int64_t at) override;
  std::vector<TrustedDevice> devices(const std::string& accountId, std::int64_t since) override;
  bool removeDevice(const std::string& accountId, const std::string& id) override;
  void removeDeviceByTokenHash(const std::string& accountId, const std::string& tokenHash) override;
  // Returns the number of devices deleted, including ones too stale to be listed.
  std::int64_t removeDevicesExcept(const std::string& accountId,
                                   const std::string& keepHash) override;

 private:
  // Must outlive this store; SqliteStore owns it.
  Db& db_;
};

}  // namespace obelin::server
