#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace obelin::server {

struct MfaSetup {
  std::string secret;  // TOTP secret (base32) or "phone|codehash" for text messages
  std::int64_t startedAt = 0;
  std::int64_t attempts = 0;
};

// Backup codes (hashed, single use) and second-factor setups waiting for confirmation.
class MfaStore {
 public:
  explicit MfaStore(Db& db) : db_(db) {}

  void replaceBackupCodes(const std::string& accountId, const std::vector<std::string>& hashes);
  std::int64_t backupCodesLeft(const std::string& accountId);
  bool useBackupCode(const std::string& accountId, const std::string& hash);
  void clearBackupCodes(const std::string& accountId);

  void putSetup(const std::string& accountId, const std::string& method, const MfaSetup& s);
  std::optional<MfaSetup> setup(const std::string& accountId, const std::string& method);
  void countSetupAttempt(const std::string& accountId, const std::string& method);
  void removeSetup(const std::string& accountId, const std::string& method);

 private:
  Db& db_;
};

}  // namespace obelin::server
