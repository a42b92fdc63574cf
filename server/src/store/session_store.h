/*
 * Describes how login sessions and trusted devices are kept and looked up. A token's hash is
 * passed beside the record on insert and is not a field of either struct, so records read back
 * don't carry it. Sessions hold their own end time, while devices are judged by how recently they
 * were used.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// Has no expiry field: callers pass a `since` cutoff instead. With a window of 300 and a current
// time of 1000, since is 700, so a device last used at 650 no longer counts.
struct TrustedDevice {
  std::string id;
  std::string deviceName;
  std::int64_t createdAt = 0;
  std::int64_t lastUsedAt = 0;
};

// Bearer sessions and trusted-device tokens; both are found by the hash of their token.
class SessionStore {
 public:
  virtual ~SessionStore() = default;

  virtual void insert(const SessionRecord& s, const std::string& tokenHash) = 0;
  virtual std::optional<SessionRecord> byTokenHash(const std::string& tokenHash) = 0;
  virtual void touch(const std::string& id, std::int64_t at) = 0;
  // Takes one kind at a time, so a listing of access sessions doesn't mix in recovery ones.
  virtual std::vector<SessionRecord> list(const std::string& accountId,
                                          const std::string& kind) = 0;
  virtual bool remove(const std::string& accountId, const std::string& id) = 0;
  virtual void removeByTokenHash(const std::string& tokenHash) = 0;
  virtual std::int64_t removeAllExcept(const std::string& accountId, const std::string& keepId) = 0;
  // The caller supplies the time, in the same unit as expiresAt.
  virtual void removeExpired(std::int64_t now) = 0;

  virtual void insertDevice(const std::string& accountId, const TrustedDevice& d,
                            const std::string& tokenHash) = 0;
  // A trusted device of this account whose last use is newer than `since`.
  virtual std::optional<TrustedDevice> deviceByTokenHash(const std::string& accountId,
                                                         const std::string& tokenHash,
                                                         std::int64_t since) = 0;
  // Last use is what the `since` cutoff is compared with, so a device stays trusted by being
  // touched.
  virtual void touchDevice(const std::string& id, std::int64_t at) = 0;
  virtual std::vector<TrustedDevice> devices(const std::string& accountId, std::int64_t since) = 0;
  virtual bool removeDevice(const std::string& accountId, const std::string& id) = 0;
  virtual void removeDeviceByTokenHash(const std::string& accountId,
                                       const std::string& tokenHash) = 0;
  virtual std::int64_t removeDevicesExcept(const std::string& accountId,
                                           const std::string& keepHash) = 0;
};

}  // namespace obelin::server
