/*
 * Declares the SQLite form of the account store. It holds no data of its own: calls go straight to
 * the shared Db, and the caller provides the surrounding transaction and its lock.
 */
#pragma once

#include "clock.h"
#include "store/account_store.h"
#include "store/sqlite/database.h"

namespace obelin::server {

class SqliteAccountStore final : public AccountStore {
 public:
  SqliteAccountStore(Db& db, const Clock& clock) : db_(db), clock_(clock) {}

  std::optional<AccountRecord> byId(const std::string& id) override;
  std::optional<AccountRecord> byEmail(const std::string& email) override;
  bool exists(const std::string& id, const std::string& email) override;
  void insert(const AccountRecord& a) override;
  void setPassword(const std::string& id, const PasswordMaterial& m) override;
  void setRecovery(const std::string& id, const std::optional<std::string>& salt,
                   const std::optional<std::string>& verifier,
                   const std::optional<std::string>& blob, std::optional<std::int64_t> at) override;
  void setTerms(const std::string& id, const std::string& version, std::int64_t at) override;
  void setTravel(const std::string& id, bool enabled) override;
  void setTotp(const std::string& id, const std::optional<std::string>& secret) override;
  void setTotpLastStep(const std::string& id, std::int64_t step) override;
  void setSmsPhone(const std::string& id, const std::optional<std::string>& phone) override;
  void remove(const std::string& id) override;

 private:
  // A reference, not owned: the Db has to outlive this store.
  Db& db_;
  // Read only by insert, for created_at; setRecovery and setTerms get their times from the caller.
  const Clock& clock_;
};

}  // namespace obelin::server
