/*
 * Keeps backup code hashes and unfinished MFA setups in two SQLite tables. A backup code works
 * once: using it deletes its row, so the rows that remain are the codes left. A setup row is put,
 * read back while its attempts are counted, and removed; these methods record the attempts and the
 * start time but apply no limit to either.
 */
#include "store/sqlite/sqlite_mfa_store.h"

namespace obelin::server {

void SqliteMfaStore::replaceBackupCodes(const std::string& accountId,
                                        const std::vector<std::string>& hashes) {
  // Clearing first means no code from the previous set stays usable. An empty list therefore just
  // leaves the account with no codes.
  clearBackupCodes(accountId);
  for (const auto& h : hashes) {
    // OR IGNORE skips a hash that would break a uniqueness constraint instead of failing the whole
    // replacement.
    db_.exec("INSERT OR IGNORE INTO backup_codes (account_id, code_hash) VALUES (?, ?)", accountId,
             h);
  }
}

std::int64_t SqliteMfaStore::backupCodesLeft(const std::string& accountId) {
  return db_.count("SELECT COUNT(*) FROM backup_codes WHERE account_id = ?", accountId);
}

bool SqliteMfaStore::useBackupCode(const std::string& accountId, const std::string& hash) {
  db_.exec("DELETE FROM backup_codes WHERE account_id = ? AND code_hash = ?", accountId, hash);
  // Reads the row count of the DELETE just above, so no other statement may come between them.
  // Using the same code again deletes nothing and returns false.
  return db_.changes() > 0;
}

void SqliteMfaStore::clearBackupCodes(const std::string& accountId) {
  db_.exec("DELETE FROM backup_codes WHERE account_id = ?", accountId);
}

void SqliteMfaStore::putSetup(const std::string& accountId, const std::string& method,
                              const MfaSetup& s) {
  // The literal 0 restarts the attempt count whatever s holds, so putting a setup again also gives
  // the account fresh attempts.
  db_.exec(
      "INSERT OR REPLACE INTO mfa_setups (account_id, method, secret, started_at, attempts) "
      "VALUES (?, ?, ?, ?, 0)",
      accountId, method, s.secret, s.startedAt);
}

std::optional<MfaSetup> SqliteMfaStore::setup(const std::string& accountId,
                                              const std::string& method) {
  return db_.one(
      "SELECT secret, started_at, attempts FROM mfa_setups WHERE account_id = ? AND method = ?",
      [](Row r) {
        return MfaSetup{r.text(0), r.integer(1), r.integer(2)};
      },
      accountId, method);
}

void SqliteMfaStore::countSetupAttempt(const std::string& accountId, const std::string& method) {
  db_.exec("UPDATE mfa_setups SET attempts = attempts + 1 WHERE account_id = ? AND method = ?",
           accountId, method);
}

void SqliteMfaStore::removeSetup(const std::string& accountId, const std::string& method) {
  db_.exec("DELETE FROM mfa_setups WHERE account_id = ? AND method = ?", accountId, method);
}

}  // namespace obelin::server
