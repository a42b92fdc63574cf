#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace obelin::server {

struct SessionRecord {
  std::string id;
  std::string accountId;
  std::string kind;  // "access" or "recovery"
  std::string deviceName;
  std::int64_t createdAt = 0;
  std::int64_t lastUsedAt = 0;
  std::int64_t expiresAt = 0;
};

struct TrustedDevice {
  std::string id;
  std::string deviceName;
  std::int64_t createdAt = 0;
  std::int64_t lastUsedAt = 0;
};

// Bearer sessions and trusted-device tokens; both are found by the hash of their token.
class SessionStore {
 public:
  explicit SessionStore(Db& db) : db_(db) {}

  void insert(const SessionRecord& s, const std::string& tokenHash);
  std::optional<SessionRecord> byTokenHash(const std::string& tokenHash);
  void touch(const std::string& id, std::int64_t at);
  std::vector<SessionRecord> list(const std::string& accountId, const std::string& kind);
  bool remove(const std::string& accountId, const std::string& id);
  void removeByTokenHash(const std::string& tokenHash);
  std::int64_t removeAllExcept(const std::string& accountId, const std::string& keepId);
  void removeExpired(std::int64_t now);

  void insertDevice(const std::string& accountId, const TrustedDevice& d,
                    const std::string& tokenHash);
  // A trusted device of this account whose last use is newer than `since`.
  std::optional<TrustedDevice> deviceByTokenHash(const std::string& accountId,
                                                 const std::string& tokenHash, std::int64_t since);
  void touchDevice(const std::string& id, std::int64_t at);
  std::vector<TrustedDevice> devices(const std::string& accountId, std::int64_t since);
  bool removeDevice(const std::string& accountId, const std::string& id);
  void removeDeviceByTokenHash(const std::string& accountId, const std::string& tokenHash);
  std::int64_t removeDevicesExcept(const std::string& accountId, const std::string& keepHash);

 private:
  Db& db_;
};

}  // namespace obelin::server
