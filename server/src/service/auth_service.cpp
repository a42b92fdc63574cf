/*
 * Runs SRP sign-in in two steps, an optional second factor, and the bearer sessions that follow.
 * start puts a challenge in memory; finish takes it out, checks the proof, and either opens a
 * session or parks a pending factor that sendSignInCode and verify work on. authenticate later
 * turns a bearer token back into a Caller. Challenges and pending factors live only in this
 * object's maps under mutex_, so a restart of the server drops them, while sessions are kept in
 * the store under the hash of their token.
 */
#include "service/auth_service.h"

#include "crypto/hashing.h"
#include "crypto/srp.h"
#include "service/second_factor.h"
#include "store/account_store.h"
#include "store/mfa_store.h"
#include "store/session_store.h"

namespace obelin::server {
namespace {

constexpr std::int64_t kChallengeMs = 2 * 60 * 1000;
// Serves twice: as the life of a pending second factor and as the life of a texted code.
constexpr std::int64_t kFactorMs = 10 * 60 * 1000;
constexpr std::int64_t kAccessMs = 24LL * 3600 * 1000;
constexpr std::int64_t kRecoveryMs = 15 * 60 * 1000;
// Counted from when the session was opened, not from its last use.
constexpr std::int64_t kFreshMs = 10 * 60 * 1000;
constexpr int kFactorAttempts = 5;
constexpr std::int64_t kMinute = 60 * 1000;

const char* const kExpired = "This sign-in expired. Start again.";

// The restart flag tells the client to begin sign-in again instead of asking for another code.
std::unexpected<ApiError> restart() {
  return fail(401, kExpired, {{"restart", true}});
}

}  // namespace

// The caller must hold mutex_. Only start calls this, so expired entries can stay in the maps for
// a while, and lookups have to compare expiresAt themselves.
void AuthService::sweep(std::int64_t now) {
  std::erase_if(challenges_, [&](const auto& kv) { return kv.second.expiresAt <= now; });
  std::erase_if(pending_, [&](const auto& kv) { return kv.second.expiresAt <= now; });
}

Result<nlohmann::json> AuthService::start(const SignInRequest& r, bool recovery) {
  const auto now = ctx_.now();
  // Attempts count per e-mail and client address, so one who guesses slows down without
  // locking the owner out elsewhere; the e-mail alone has a higher ceiling.
  const std::string kind = recovery ? "recovery:" : "signin:";
  const auto attemptKey = kind + r.email + "|" + r.address;
  auto& limiter = ctx_.limiter;
  // Allows 10 attempts in 5 minutes per e-mail and address, and 100 per e-mail. The chain stops at
  // the first refusal, so tries turned away by the narrower limit don't reach the wider one. The
  // kind prefix counts password and recovery attempts apart.
  if (!limiter.allow(attemptKey, 10, 5 * kMinute, now) ||
      !limiter.allow(kind + r.email, 100, 5 * kMinute, now) || !limiter.waited(attemptKey, now)) {
    return fail(429, "Too many attempts. Try again in a few minutes.");
  }
  auto A = fromBase64url(r.A);
  // In SRP, an A that is a multiple of the modulus would make the shared secret independent of the
  // password, so A is checked before it is used.
  if (!A || !srp::inGroup(*A)) return fail(400, "A must be a valid SRP public value");
  auto account = ctx_.store->read([&]() -> Result<AccountRecord> {
    auto a = ctx_.store->accounts().byEmail(r.email);
    // Recovery answers alike whether the account or only its recovery is missing.
    if (recovery && !(a && a->recoveryVerifier && a->recoverySalt)) {
      return fail(404, "No account with recovery set up for that email");
    }
    if (!a) return fail(404, "No account with that email on this server");
    return *a;
  });
  if (!account) return std::unexpected(account.error());
  const auto& a = *account;
  // The recovery fields can be dereferenced because the read above refused accounts that lack
  // them.
  const auto verifier = fromBase64url(recovery ? *a.recoveryVerifier : a.srpVerifier);
  const auto salt = fromBase64url(recovery ? *a.recoverySalt : a.srpSalt);
  // These values come from the store, not from the client, hence 500 and not 400.
  if (!verifier || !salt) return fail(500, "The account's sign-in record is damaged");
  auto c = srp::serverStart(*verifier);
  const auto id = newUuid();
  nlohmann::json answer = {{"challengeId", id}, {"accountId", a.id}, {"B", base64url(c.B)}};
  if (recovery) {
    answer["salt"] = *a.recoverySalt;
  } else {
    answer["srpSalt"] = a.srpSalt;
    answer["kdf"] = nlohmann::json::parse(a.kdf);
  }
  // Locked only now, so store access and SRP arithmetic don't hold up other sign-ins. attemptKey
  // goes into the challenge so that finish can report the outcome to the same limiter entry.
  std::lock_guard lock(mutex_);
  sweep(now);
  challenges_[id] = Challenge{a.id,  recovery,           *A,        c.B, std::move(c.b), *verifier,
                              *salt, now + kChallengeMs, attemptKey};
  return answer;
}

Result<nlohmann::json> AuthService::finish(const FinishRequest& r, bool recovery) {
  const auto now = ctx_.now();
  Challenge c;
  {
    std::lock_guard lock(mutex_);
    auto it = challenges_.find(r.challengeId);
    // A challenge is good for one proof only, right or wrong.
    if (it == challenges_.end() || it->second.expiresAt <= now || it->second.recovery != recovery) {
      return fail(401, kExpired);
    }
    // Moved out and erased under the lock, so of two simultaneous finishes with one challenge id
    // only one gets to try its proof.
    c = std::move(it->second);
    challenges_.erase(it);
  }
  const auto M1 = fromBase64url(r.M1);
  auto proof = srp::serverProof(c.A, c.B, c.b, c.verifier, c.accountId, c.salt);
  // The server's secret exponent isn't needed once the proof is computed, so it is wiped whether
  // or not the client's proof matches.
  wipe(c.b);
  // The constant-time comparison keeps the response time from telling how much of M1 was right.
  if (!M1 || !proof || !constantTimeEqual(*M1, proof->M1)) {
    ctx_.limiter.failed(c.attemptKey, now);
    return fail(401, recovery ? "That email and recovery code don't match an account with "
                                "recovery set up"
                              : "Wrong master password or Secret Key");
  }
  ctx_.limiter.succeeded(c.attemptKey);
  const auto M2 = base64url(proof->M2);
  auto result = ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto a = ctx_.store->accounts().byId(c.accountId);
    if (!a) return fail(401, kExpired);
    if (mfaEnabled(*a)) {
      bool trusted = false;
      if (r.deviceToken) {
        auto& sessions = ctx_.store->sessions();
        // A known device token skips the second factor if it belongs to this account and was used
        // recently enough; touchDevice then starts the idle period anew.
        if (auto d = sessions.deviceByTokenHash(a->id, tokenHash(*r.deviceToken),
                                                now - kTrustedDeviceIdleMs)) {
          sessions.touchDevice(d->id, now);
          trusted = true;
        }
      }
      if (!trusted) {
        const auto token = newToken();
        {
          // Here mutex_ is taken inside a store write. Nothing in this class calls the store while
          // holding mutex_; doing so would reverse the order and could deadlock.
          std::lock_guard lock(mutex_);
          pending_[tokenHash(token)] =
              PendingFactor{a->id, recovery, r.deviceName, now + kFactorMs, 0, {}, 0};
        }
        return nlohmann::json{{"mfaRequired", true},
                              {"mfaToken", token},
                              {"methods", mfaMethods(ctx_, *a)},
                              {"phoneHint", phoneHint(a->smsPhone)}};
      }
    }
    return openSession(a->id, recovery ? "recovery" : "access", r.deviceName);
  });
  // M2 is added both to a finished sign-in and to a demand for a second factor, so in either case
  // the client can check that the server knows the verifier.
  if (!result) return result;
  (*result)["M2"] = M2;
  return result;
}

Result<nlohmann::json> AuthService::sendSignInCode(const std::string& mfaToken) {
  const auto now = ctx_.now();
  const auto key = tokenHash(mfaToken);
  std::string accountId;
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(key);
    if (it == pending_.end() || it->second.expiresAt <= now) return restart();
    accountId = it->second.accountId;
  }
  // Counted per account, so starting a new sign-in doesn't bring a new allowance of messages.
  if (!ctx_.limiter.allow("sms:" + accountId, 5, 15 * kMinute, now)) {
    return fail(429, "Too many codes sent. Try again in a few minutes.");
  }
  auto account = ctx_.store->read([&]() -> Result<AccountRecord> {
    auto a = ctx_.store->accounts().byId(accountId);
    if (!a) return restart();
    return *a;
  });
  if (!account) return std::unexpected(account.error());
  if (!account->smsPhone || !ctx_.sms->available()) {
    return fail(400, "Text messages aren't available for this account");
  }
  auto code = newNumericCode();
  {
    std::lock_guard lock(mutex_);
    // Looked up again because the lock was released for the store read, and the entry may be gone
    // by now.
    auto it = pending_.find(key);
    if (it == pending_.end()) return restart();
    // Stored before sending, so the code can be checked as soon as it arrives. A newer code
    // overwrites the older one, and only the latest works.
    it->second.smsCodeHash = smsCodeHash(accountId, code);
    it->second.smsSentAt = now;
  }
  const bool sent = ctx_.sms->send(*account->smsPhone, "Your Obelin sign-in code is " + code);
  wipe(code);
  if (!sent) return fail(502, "Couldn't send a text message. Use another way to verify.");
  return nlohmann::json{{"phoneHint", phoneHint(account->smsPhone)}};
}

Result<nlohmann::json> AuthService::verify(const std::string& mfaToken, const std::string& method,
                                           const std::string& code, bool trust,
                                           const std::optional<std::string>& deviceName) {
  const auto now = ctx_.now();
  const auto key = tokenHash(mfaToken);
  PendingFactor p;
  {
    std::lock_guard lock(mutex_);
    auto it = pending_.find(key);
    if (it == pending_.end() || it->second.expiresAt <= now) return restart();
    // Counted under the lock before the code is checked, so parallel guesses each use up a try.
    // Calls 1 to 5 go on; the sixth removes the entry and sends the client back to the start.
    if (++it->second.attempts > kFactorAttempts) {
      pending_.erase(it);
      return fail(429, "Too many attempts. Try again in a few minutes.", {{"restart", true}});
    }
    p = it->second;
  }
  // The counter above starts at zero with each sign-in, so this one limits guesses per account
  // across sign-ins: 20 in 15 minutes.
  if (!ctx_.limiter.allow("code:" + p.accountId, 20, 15 * kMinute, now)) {
    return fail(429, "Too many attempts. Try again in a few minutes.");
  }
  auto result = ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto a = ctx_.store->accounts().byId(p.accountId);
    if (!a) return restart();
    bool ok = false;
    if (method == "totp") {
      ok = checkTotp(ctx_, *a, code);
    } else if (method == "sms") {
      // An empty hash means no code was sent in this sign-in. A code works for less than 10
      // minutes: 599999 ms after sending it still passes, at 600000 ms it doesn't.
      ok = !p.smsCodeHash.empty() && now - p.smsSentAt < kFactorMs &&
           constantTimeEqual(toBytes(smsCodeHash(a->id, code)), toBytes(p.smsCodeHash));
    } else if (method == "backup") {
      ok = ctx_.store->mfa().useBackupCode(a->id, backupCodeHash(a->id, code));
    } else {
      return fail(400, "method must be totp, sms or backup");
    }
    if (!ok) return fail(401, "That code didn't work. Check it and try again.");
    const auto name = deviceName.value_or(p.deviceName);
    auto answer = openSession(a->id, p.recovery ? "recovery" : "access", name);
    // The client can pass this token to finish next time to skip the second factor.
    if (trust) answer["deviceToken"] = trustDevice(ctx_, a->id, name);
    return answer;
  });
  // Removed only on success; after a wrong code the entry stays, so the user can try again with
  // the same mfaToken.
  if (result) {
    std::lock_guard lock(mutex_);
    pending_.erase(key);
  }
  return result;
}

// The plain token exists only in the answer, as the store gets its hash, so it can't be shown
// again later. Expired sessions are cleared on the way.
nlohmann::json AuthService::openSession(const std::string& accountId, const std::string& kind,
                                        const std::string& deviceName) {
  const auto now = ctx_.now();
  const auto token = newToken();
  // 15 minutes for "recovery", 24 hours for any other kind.
  const auto expires = now + (kind == "recovery" ? kRecoveryMs : kAccessMs);
  auto& sessions = ctx_.store->sessions();
  sessions.removeExpired(now);
  sessions.insert(SessionRecord{newUuid(), accountId, kind, deviceName, now, now, expires},
                  tokenHash(token));
  return {{kind == "recovery" ? "recoveryToken" : "accessToken", token},
          {"expiresAt", isoTime(expires)}};
}

Result<Caller> AuthService::authenticate(const std::string& bearer, Need need) {
  if (bearer.empty()) return fail(401, "Sign in first");
  const auto now = ctx_.now();
  auto session = ctx_.store->read([&]() -> Result<SessionRecord> {
    auto s = ctx_.store->sessions().byTokenHash(tokenHash(bearer));
    if (!s || s->expiresAt <= now) return fail(401, "Your session has ended. Sign in again.");
    return *s;
  });
  if (!session) return std::unexpected(session.error());
  const bool wantRecovery = need == Need::Recovery;
  // Recovery sessions pass only for Need::Recovery, and that need accepts no other kind, so a
  // recovery token can't reach ordinary account data.
  if ((session->kind == "recovery") != wantRecovery) {
    return fail(401, wantRecovery ? "A recovery sign-in is needed for this"
                                  : "Your session has ended. Sign in again.");
  }
  // Goes by createdAt, so steady use doesn't keep a session fresh. The answer is 403, not 401,
  // because the session itself is still valid.
  if (need == Need::Fresh && now - session->createdAt > kFreshMs) {
    return fail(403, "Enter your master password again to do this");
  }
  if (now - session->lastUsedAt > 60 * 1000) {
    // The device list shows when each session was last used; a minute's precision is enough.
    ctx_.store->write([&]() -> Result<bool> {
      ctx_.store->sessions().touch(session->id, now);
      return true;
    });
  }
  return Caller{session->accountId, session->id, session->kind, session->createdAt};
}

Result<nlohmann::json> AuthService::logout(const Caller& caller,
                                           const std::optional<std::string>& deviceToken) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto& sessions = ctx_.store->sessions();
    // The result is ignored, so signing out of a session that has already gone still answers ok.
    // The device stays trusted unless its token is sent along.
    sessions.remove(caller.accountId, caller.sessionId);
    if (deviceToken) sessions.removeDeviceByTokenHash(caller.accountId, tokenHash(*deviceToken));
    return nlohmann::json{{"ok", true}};
  });
}

}  // namespace obelin::server
