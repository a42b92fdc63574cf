/*
 * Declares the SQLite implementation of MfaStore, covering one-time backup codes and MFA setups in
 * progress. It borrows its connection and caches nothing, so each answer comes from the database.
 */
#pragma once

#include "store/mfa_store.h"
#include "store/sqlite/database.h"

namespace obelin::server {

class SqliteMfaStore final : public MfaStore {
 public:
  explicit SqliteMfaStore(Db& db) : db_(db) {}

  void replaceBackupCodes(const std::string& accountId,
                          const std::vector<std::string>& hashes) override;
  std::int64_t backupCodesLeft(const std::string& accountId) override;
  // Checks and consumes in one step; true means this call removed the code.
  bool useBackupCode(const std::string& accountId, const std::string& hash) override;
  void clearBackupCodes(const std::string& accountId) override;

  void putSetup(const std::string& accountId, const std::string& method,
                const MfaSetup& s) override;
  // Returns an empty optional when the account has no setup under that method.
  std::optional<MfaSetup> setup(const std::string& accountId, const std::string& method) override;
  void countSetupAttempt(const std::string& accountId, const std::string& method) override;
  void removeSetup(const std::string& accountId, const std::string& method) override;

 private:
  // Borrowed from SqliteStore, which destroys it after this store.
  Db& db_;
};

}  // namespace obelin::server
