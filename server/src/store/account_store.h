/*
 * Defines the account record and the abstract store that reads and changes it. Lookups return a
 * copy of the record, so editing one changes nothing until a setter is called with the account's
 * id.
 */
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace obelin::server {

struct AccountRecord {
  std::string id;
  std::string email;
  std::string kdf;  // JSON text as the client sent it
  std::string secretKeyVersion;
  std::string encKeyset;
  std::string publicKey;
  std::string srpSalt;
  std::string srpVerifier;
  // The recovery fields are optional, and setRecovery takes all four in one call, so they can
  // change together.
  std::optional<std::string> recoverySalt;
  std::optional<std::string> recoveryVerifier;
  std::optional<std::string> recoveryBlob;
  std::optional<std::int64_t> recoveryCreatedAt;
  std::optional<std::string> termsVersion;
  std::optional<std::int64_t> termsAcceptedAt;
  // While true, vaults not marked as safe for travel are hidden from this account.
  bool travelEnabled = false;
  std::optional<std::string> totpSecret;
  std::int64_t totpLastStep = 0;
  std::optional<std::string> smsPhone;
};

// What setPassword replaces in one step: the key derivation settings, the keyset and the SRP pair
// belong together, and a mix of old and new would not match one password.
struct PasswordMaterial {
  std::string kdf;
  std::string encKeyset;
  std::string srpSalt;
  std::string srpVerifier;
};

// The account row: identity, password material, recovery, terms, travel and second factors.
class AccountStore {
 public:
  virtual ~AccountStore() = default;

  // Empty when no account matches, so callers must test the result before using it.
  virtual std::optional<AccountRecord> byId(const std::string& id) = 0;
  virtual std::optional<AccountRecord> byEmail(const std::string& email) = 0;
  virtual bool exists(const std::string& id, const std::string& email) = 0;
  virtual void insert(const AccountRecord& a) = 0;
  virtual void setPassword(const std::string& id, const PasswordMaterial& m) = 0;
  virtual void setRecovery(const std::string& id, const std::optional<std::string>& salt,
                           const std::optional<std::string>& verifier,
                           const std::optional<std::string>& blob,
                           std::optional<std::int64_t> at) = 0;
  virtual void setTerms(const std::string& id, const std::string& version, std::int64_t at) = 0;
  virtual void setTravel(const std::string& id, bool enabled) = 0;
  virtual void setTotp(const std::string& id, const std::optional<std::string>& secret) = 0;
  virtual void setTotpLastStep(const std::string& id, std::int64_t step) = 0;
  virtual void setSmsPhone(const std::string& id, const std::optional<std::string>& phone) = 0;
  virtual void remove(const std::string& id) = 0;
};

}  // namespace obelin::server
