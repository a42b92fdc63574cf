#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace obelin::server {

struct MfaSetup {
  std::string secret;  // TOTP secret (base32) or "phone|codehash" for text messages
  std::int64_t startedAt = 0;
  std::int64_t attempts = 0;
};

// Backup codes (hashed, single use) and second-factor setups waiting for confirmation.
class MfaStore {
 public:
  virtual ~MfaStore() = default;

  virtual void replaceBackupCodes(const std::string& accountId,
                                  const std::vector<std::string>& hashes) = 0;
  virtual std::int64_t backupCodesLeft(const std::string& accountId) = 0;
  // Removes the code and says whether it was there: each code works once.
  virtual bool useBackupCode(const std::string& accountId, const std::string& hash) = 0;
  virtual void clearBackupCodes(const std::string& accountId) = 0;

  virtual void putSetup(const std::string& accountId, const std::string& method,
                        const MfaSetup& s) = 0;
  virtual std::optional<MfaSetup> setup(const std::string& accountId,
                                        const std::string& method) = 0;
  virtual void countSetupAttempt(const std::string& accountId, const std::string& method) = 0;
  virtual void removeSetup(const std::string& accountId, const std::string& method) = 0;
};

}  // namespace obelin::server
