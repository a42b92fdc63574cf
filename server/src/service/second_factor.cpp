/*
 * Holds the shared second-factor rules: which methods an account has, how codes are made and
 * hashed, and how a TOTP code or a trusted device is recorded. Codes and device tokens are stored
 * only as hashes, so their clear text exists just once, when it is created. These functions open
 * no transaction themselves, so callers run those that touch the store inside one.
 */
#include "service/second_factor.h"

#include "crypto/hashing.h"
#include "crypto/totp.h"
#include "store/mfa_store.h"
#include "store/session_store.h"

namespace obelin::server {

bool mfaEnabled(const AccountRecord& a) {
  return a.totpSecret.has_value() || a.smsPhone.has_value();
}

// A stored phone is offered only while messages can be sent, although mfaEnabled counts it
// regardless.
std::vector<std::string> mfaMethods(Context& ctx, const AccountRecord& a) {
  std::vector<std::string> methods;
  if (a.totpSecret) methods.emplace_back("totp");
  if (a.smsPhone && ctx.sms->available()) methods.emplace_back("sms");
  if (ctx.store->mfa().backupCodesLeft(a.id) > 0) methods.emplace_back("backup");
  return methods;
}

// Shows just the last two digits: "+15551234567" gives four bullets and "67". Without a usable
// number the answer is JSON null.
nlohmann::json phoneHint(const std::optional<std::string>& phone) {
  if (!phone || phone->size() < 2) return nullptr;
  return "\u2022\u2022\u2022\u2022 " + phone->substr(phone->size() - 2);
}

nlohmann::json mfaStatus(Context& ctx, const AccountRecord& a) {
  // Devices idle for more than 30 days are left out of the count.
  const auto since = ctx.now() - kTrustedDeviceIdleMs;
  return {{"enabled", mfaEnabled(a)},
          {"totp", a.totpSecret.has_value()},
          {"sms", a.smsPhone.has_value()},
          {"phoneHint", phoneHint(a.smsPhone)},
          {"backupCodesLeft", ctx.store->mfa().backupCodesLeft(a.id)},
          {"trustedDevices", ctx.store->sessions().devices(a.id, since).size()},
          {"smsAvailable", ctx.sms->available()}};
}

std::vector<std::string> newBackupCodes() {
  static constexpr std::string_view alphabet = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
  std::vector<std::string> codes;
  for (int n = 0; n < 10; ++n) {
    const auto bytes = randomBytes(10);
    std::string code;
    for (std::size_t i = 0; i < 10; ++i) {
      if (i == 5) code += '-';
      // The alphabet has 32 characters, without I, L, O and U, so the low five bits of a random
      // byte pick one evenly: 43 & 31 is 11, which is 'B'. Ten characters carry 50 bits.
      code += alphabet[bytes[i] & 31];
    }
    codes.push_back(code);
  }
  return codes;
}

// Dashes, spaces and case are dropped, so "abcde-fghjk" and "ABCDE FGHJK" hash alike. Changing
// this or the prefix would make the stored codes useless. The account id ties a code to its owner.
std::string backupCodeHash(const std::string& accountId, const std::string& code) {
  std::string normal;
  for (const char c : code) {
    if (c == '-' || c == ' ') continue;
    normal += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return hex(sha256("obelin-server/backup-code|" + accountId + "|" + normal));
}

std::vector<std::string> issueBackupCodes(Context& ctx, const std::string& accountId) {
  auto codes = newBackupCodes();
  std::vector<std::string> hashes;
  for (const auto& c : codes) hashes.push_back(backupCodeHash(accountId, c));
  ctx.store->mfa().replaceBackupCodes(accountId, hashes);
  return codes;
}

std::string newNumericCode() {
  const auto bytes = randomBytes(4);
  const std::uint32_t n = (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) |
                          (std::uint32_t{bytes[2]} << 8) | bytes[3];
  auto text = std::to_string(n % 1000000);
  // Keeps leading zeros, so a remainder of 4321 becomes "004321".
  return std::string(6 - text.size(), '0') + text;
}

std::string smsCodeHash(const std::string& accountId, const std::string& code) {
  return hex(sha256("obelin-server/sms-code|" + accountId + "|" + code));
}

bool checkTotp(Context& ctx, const AccountRecord& a, const std::string& code) {
  if (!a.totpSecret) return false;
  auto secret = totp::fromBase32(*a.totpSecret);
  if (!secret) return false;
  const auto step = totp::matchingStep(*secret, code, ctx.now() / 1000);
  wipe(*secret);
  // Refuses the last accepted step and older ones. The comparison uses the record passed in, so it
  // must be freshly read in the same transaction.
  if (!step || *step <= a.totpLastStep) return false;
  ctx.store->accounts().setTotpLastStep(a.id, *step);
  return true;
}

std::string trustDevice(Context& ctx, const std::string& accountId, const std::string& deviceName) {
  auto token = newToken();
  const auto now = ctx.now();
  // Only the token's hash is stored, so the returned token can't be recovered later.
  ctx.store->sessions().insertDevice(accountId, TrustedDevice{newUuid(), deviceName, now, now},
                                     tokenHash(token));
  return token;
}

}  // namespace obelin::server
