/*
 * Declares the service for a signed-in caller's own account, plus sign-up, which needs no caller.
 * Methods act on the account named in Caller and don't look at the kind of its session, so whoever
 * calls them must first have used AuthService::authenticate with the fitting Need.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "api_error.h"
#include "service/auth_service.h"
#include "service/context.h"
#include "store/account_store.h"

namespace obelin::server {

// acceptTerms compares against this exact string. After a change, terms() still reports an
// account's older acceptance beside the new current version.
inline constexpr std::string_view kTermsVersion = "2026-10-07";

// Everything create writes in one go: the account, its first vault, the membership with the vault
// key, and the first session.
struct NewAccount {
  AccountRecord account;
  std::string vaultId;
  std::string vaultEncName;
  std::string vaultEncKey;
  std::string deviceName;
};

// The account record and what hangs directly off it: password material, terms, travel
// safety, recovery and signed-in devices.
class AccountService {
 public:
  // Keeps references only, so ctx and auth must outlive the service.
  AccountService(Context& ctx, AuthService& auth) : ctx_(ctx), auth_(auth) {}

  Result<nlohmann::json> create(const NewAccount& n);
  Result<nlohmann::json> get(const Caller& c);
  Result<nlohmann::json> remove(const Caller& c);
  Result<nlohmann::json> changePassword(const Caller& c, const PasswordMaterial& m);
  Result<nlohmann::json> terms(const Caller& c);
  Result<nlohmann::json> acceptTerms(const Caller& c, const std::string& version);
  Result<nlohmann::json> travel(const Caller& c);
  Result<nlohmann::json> setTravel(const Caller& c, bool enabled);

  Result<nlohmann::json> recoveryStatus(const Caller& c);
  Result<nlohmann::json> setRecovery(const Caller& c, const std::string& salt,
                                     const std::string& verifier, const std::string& blob);
  Result<nlohmann::json> recoveryAccount(const Caller& c);
  Result<nlohmann::json> recoveryReset(const Caller& c, const PasswordMaterial& m,
                                       const std::string& deviceName);

  Result<nlohmann::json> devices(const Caller& c);
  Result<nlohmann::json> revokeDevice(const Caller& c, const std::string& id);
  Result<nlohmann::json> signOutOthers(const Caller& c,
                                       const std::optional<std::string>& deviceToken);

 private:
  // Turns a missing account into 401.
  Result<AccountRecord> load(const std::string& id);

  Context& ctx_;
  AuthService& auth_;
};

}  // namespace obelin::server
