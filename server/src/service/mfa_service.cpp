/*
 * Enrols, confirms and disables second factors, and reissues backup codes. Enrolment has two
 * stages: a begin call stores a pending setup for the account and method, and confirm checks a
 * code against it before the factor is written to the account. Until then the account's sign-in
 * factors are unchanged. Answers carry the state built by mfaStatus, so it must be computed after
 * the changes it reports.
 */
#include "service/mfa_service.h"

#include "crypto/hashing.h"
#include "crypto/totp.h"
#include "service/second_factor.h"
#include "store/account_store.h"
#include "store/mfa_store.h"
#include "store/session_store.h"

namespace obelin::server {
namespace {

// A setup exactly ten minutes old is still accepted; one millisecond more and it has expired.
constexpr std::int64_t kSetupMs = 10 * 60 * 1000;
constexpr int kSetupAttempts = 5;

std::string urlEncode(const std::string& text) {
  static constexpr std::string_view digits = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : text) {
    if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += digits[c >> 4];
      out += digits[c & 15];
    }
  }
  return out;
}

// Reduces a typed number to a plus sign and digits, or returns nothing. "+1 (555) 123-4567"
// becomes "+15551234567", which has 11 digits and passes the 8 to 15 range. A number without a
// leading plus, a second plus or a letter is refused.
std::optional<std::string> normalisePhone(const std::string& phone) {
  std::string out;
  for (std::size_t i = 0; i < phone.size(); ++i) {
    const char c = phone[i];
    if (c == '+' && out.empty()) {
      out += c;
    } else if (c >= '0' && c <= '9') {
      out += c;
    } else if (c != ' ' && c != '-' && c != '(' && c != ')' && c != '.') {
      return std::nullopt;
    }
  }
  const auto digits = out.size() - (out.starts_with('+') ? 1 : 0);
  if (!out.starts_with('+') || digits < 8 || digits > 15) return std::nullopt;
  return out;
}

}  // namespace

Result<nlohmann::json> MfaService::status(const Caller& c) {
  return ctx_.store->read([&]() -> Result<nlohmann::json> {
    auto a = ctx_.store->accounts().byId(c.accountId);
    if (!a) return fail(401, "Your session has ended. Sign in again.");
    return mfaStatus(ctx_, *a);
  });
}

Result<nlohmann::json> MfaService::beginTotp(const Caller& c) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto a = ctx_.store->accounts().byId(c.accountId);
    if (!a) return fail(401, "Your session has ended. Sign in again.");
    // 20 bytes are 160 bits, which base32 writes as 32 characters without padding.
    auto raw = randomBytes(20);
    const auto secret = totp::base32(raw);
    wipe(raw);
    // Only pending: the secret reaches the account in confirm, once a code proves that the
    // authenticator has it.
    ctx_.store->mfa().putSetup(c.accountId, "totp", MfaSetup{secret, ctx_.now(), 0});
    const auto uri = "otpauth://totp/Obelin:" + urlEncode(a->email) + "?secret=" + secret +
                     "&issuer=Obelin&algorithm=SHA1&digits=6&period=30";
    return nlohmann::json{{"secret", secret}, {"uri", uri}};
  });
}

Result<nlohmann::json> MfaService::beginSms(const Caller& c, const std::string& phoneText) {
  if (!ctx_.sms->available()) return fail(400, "Text messages aren't available on this server");
  const auto phone = normalisePhone(phoneText);
  if (!phone) return fail(400, "Enter a phone number with its country code, like +15551234567");
  // Checked after the number is validated, so a mistyped number doesn't use up one of the five
  // sends per 15 minutes.
  if (!ctx_.limiter.allow("sms:" + c.accountId, 5, 15 * 60 * 1000, ctx_.now())) {
    return fail(429, "Too many codes sent. Try again in a few minutes.");
  }
  auto code = newNumericCode();
  auto stored = ctx_.store->write([&]() -> Result<bool> {
    // The setup's secret field holds the phone, a bar and the code's hash, since confirm needs
    // both and the code itself isn't stored.
    ctx_.store->mfa().putSetup(
        c.accountId, "sms", MfaSetup{*phone + "|" + smsCodeHash(c.accountId, code), ctx_.now(), 0});
    return true;
  });
  if (!stored) return std::unexpected(stored.error());
  // Sent after the transaction has ended, so a slow sender doesn't hold the store, and the code
  // can already be confirmed when it arrives.
  const bool sent = ctx_.sms->send(*phone, "Your Obelin setup code is " + code);
  wipe(code);
  if (!sent) return fail(502, "Couldn't send a text message");
  return nlohmann::json{{"phoneHint", phoneHint(*phone)}};
}

Result<nlohmann::json> MfaService::confirm(const Caller& c, const std::string& method,
                                           const ConfirmRequest& r) {
  // The attempt is counted in its own transaction so that a wrong code still counts.
  auto setup = ctx_.store->write([&]() -> Result<MfaSetup> {
    auto& store = ctx_.store->mfa();
    auto s = store.setup(c.accountId, method);
    if (!s || ctx_.now() - s->startedAt > kSetupMs) {
      store.removeSetup(c.accountId, method);
      return fail(403, "That took too long. Start again.");
    }
    // Attempts are counted before the code is checked, so five codes can be tried and the sixth
    // call is refused.
    if (s->attempts >= kSetupAttempts) {
      store.removeSetup(c.accountId, method);
      return fail(429, "Too many attempts. Start again in a few minutes.");
    }
    store.countSetupAttempt(c.accountId, method);
    return *s;
  });
  if (!setup) {
    // Expiry and exhaustion remove the setup; that removal must stick.
    ctx_.store->write([&]() -> Result<bool> {
      ctx_.store->mfa().removeSetup(c.accountId, method);
      return true;
    });
    return std::unexpected(setup.error());
  }
  bool ok = false;
  std::string phone;
  if (method == "totp") {
    auto secret = totp::fromBase32(setup->secret);
    ok = secret && totp::matchingStep(*secret, r.code, ctx_.now() / 1000).has_value();
    if (secret) wipe(*secret);
  } else {
    // The first bar is the separator, because normalisePhone lets only a plus and digits into the
    // phone part.
    const auto bar = setup->secret.find('|');
    phone = setup->secret.substr(0, bar);
    ok = constantTimeEqual(toBytes(setup->secret.substr(bar + 1)),
                           toBytes(smsCodeHash(c.accountId, r.code)));
  }
  // The setup stays in place after a wrong code, so the user can try again until the attempts or
  // the time run out.
  if (!ok) return fail(400, "That code didn't work. Check it and try again.");
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto& accounts = ctx_.store->accounts();
    auto a = accounts.byId(c.accountId);
    if (!a) return fail(401, "Your session has ended. Sign in again.");
    // Must be read before the factor is stored. Backup codes are issued only with the first
    // factor; adding a second leaves the existing codes valid and answers null.
    const bool wasEnabled = mfaEnabled(*a);
    if (method == "totp") {
      accounts.setTotp(c.accountId, setup->secret);
      // Records the time step just used, so that checkTotp, which refuses steps up to the last
      // one, won't accept the same code again at sign-in.
      if (auto step =
              totp::matchingStep(*totp::fromBase32(setup->secret), r.code, ctx_.now() / 1000)) {
        accounts.setTotpLastStep(c.accountId, *step);
      }
    } else {
      accounts.setSmsPhone(c.accountId, phone);
    }
    ctx_.store->mfa().removeSetup(c.accountId, method);
    nlohmann::json answer;
    answer["backupCodes"] =
        wasEnabled ? nlohmann::json() : nlohmann::json(issueBackupCodes(ctx_, c.accountId));
    if (r.trustDevice) answer["deviceToken"] = trustDevice(ctx_, c.accountId, r.deviceName);
    // The record read earlier lacks the new factor, so it is read again. This comes after issuing
    // codes and trusting the device, so that both are counted in the status.
    auto now = accounts.byId(c.accountId);
    const auto status = mfaStatus(ctx_, *now);
    answer["status"] = status;
    // The status fields appear twice in the answer, nested under "status" and at the top level.
    answer.update(status);
    return answer;
  });
}

Result<nlohmann::json> MfaService::disable(const Caller& c, const std::string& method) {
  if (method != "totp" && method != "sms") return fail(404, "Unknown second factor");
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto& accounts = ctx_.store->accounts();
    if (method == "totp") {
      accounts.setTotp(c.accountId, std::nullopt);
    } else {
      accounts.setSmsPhone(c.accountId, std::nullopt);
    }
    // Read after the change, so that mfaEnabled tells whether another factor remains. Backup codes
    // are cleared only when none does.
    auto a = accounts.byId(c.accountId);
    if (!a) return fail(401, "Your session has ended. Sign in again.");
    if (!mfaEnabled(*a)) {
      ctx_.store->mfa().clearBackupCodes(c.accountId);
      ctx_.store->sessions().removeDevicesExcept(c.accountId, "");
    }
    return mfaStatus(ctx_, *a);
  });
}

Result<nlohmann::json> MfaService::regenerateBackupCodes(const Caller& c) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto a = ctx_.store->accounts().byId(c.accountId);
    if (!a) return fail(401, "Your session has ended. Sign in again.");
    if (!mfaEnabled(*a)) return fail(400, "Turn on two-step verification first");
    // The old codes stop working here. The account record needs no second read, because the codes
    // are kept in the separate mfa store.
    auto answer = nlohmann::json{{"backupCodes", issueBackupCodes(ctx_, c.accountId)}};
    const auto status = mfaStatus(ctx_, *a);
    answer["status"] = status;
    answer.update(status);
    return answer;
  });
}

}  // namespace obelin::server
