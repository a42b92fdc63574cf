#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "service/context.h"
#include "store/account_store.h"

namespace obelin::server {

inline constexpr std::int64_t kTrustedDeviceIdleMs = 30LL * 24 * 3600 * 1000;

bool mfaEnabled(const AccountRecord& a);
// The methods a sign-in may use, in the order clients show them.
std::vector<std::string> mfaMethods(Context& ctx, const AccountRecord& a);
nlohmann::json phoneHint(const std::optional<std::string>& phone);
nlohmann::json mfaStatus(Context& ctx, const AccountRecord& a);

std::vector<std::string> newBackupCodes();
std::string backupCodeHash(const std::string& accountId, const std::string& code);
// Replaces the account's backup codes and returns the new ones in clear, once.
std::vector<std::string> issueBackupCodes(Context& ctx, const std::string& accountId);

std::string newNumericCode();
std::string smsCodeHash(const std::string& accountId, const std::string& code);

// Checks an authenticator code; a step is accepted once (no replay within its window).
bool checkTotp(Context& ctx, const AccountRecord& a, const std::string& code);

// Creates a trusted-device record and returns its token.
std::string trustDevice(Context& ctx, const std::string& accountId, const std::string& deviceName);

}  // namespace obelin::server
