/*
 * Carries out the account operations, each inside one store read or write that yields JSON or an
 * error with an HTTP status. Methods that need the account row fetch it through load, which
 * answers for a missing account. Changes that belong together, such as a new password and the end
 * of other sessions, share one write. Where a new session is due, AuthService::openSession is
 * called within that same write, so it must not be moved outside.
 */
#include "service/account_service.h"

#include "crypto/hashing.h"
#include "service/second_factor.h"
#include "service/wire_records.h"
#include "store/item_store.h"
#include "store/mfa_store.h"
#include "store/session_store.h"
#include "store/vault_store.h"

namespace obelin::server {

// A caller can hold a session whose account is gone, so a missing row is reported as an ended
// session (401), not as 404. Callers run this inside their own store read or write.
Result<AccountRecord> AccountService::load(const std::string& id) {
  auto a = ctx_.store->accounts().byId(id);
  if (!a) return fail(401, "Your session has ended. Sign in again.");
  return *a;
}

Result<nlohmann::json> AccountService::create(const NewAccount& n) {
  if (!ctx_.config.signups) return fail(403, "This server isn't accepting new accounts");
  // Both conflict checks and the inserts share one write, and the checks come before the first
  // insert, so a refusal leaves no partial account.
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto& accounts = ctx_.store->accounts();
    if (accounts.exists(n.account.id, n.account.email)) {
      return fail(409, "That email already has an account");
    }
    auto& vaults = ctx_.store->vaults();
    if (vaults.vault(n.vaultId)) return fail(409, "A vault with that id already exists");
    // Copied because n is const and the acceptance time has to come from the server's clock when a
    // terms version was given.
    auto account = n.account;
    if (account.termsVersion) account.termsAcceptedAt = ctx_.now();
    // The vault and the membership carry the account's id, so the account goes in first. The
    // founder becomes "manager" of the first vault.
    accounts.insert(account);
    vaults.insertVault(VaultRecord{n.vaultId, n.account.id, n.vaultEncName, 1, false, false});
    vaults.insertMember(Membership{n.vaultId, n.account.id, "manager", n.vaultEncKey, 1});
    // Signs the new account in at once: the answer holds an access token, with the account id
    // added.
    auto answer = auth_.openSession(n.account.id, "access", n.deviceName);
    answer["accountId"] = n.account.id;
    return answer;
  });
}

Result<nlohmann::json> AccountService::get(const Caller& c) {
  return ctx_.store->read([&]() -> Result<nlohmann::json> {
    auto a = load(c.accountId);
    if (!a) return std::unexpected(a.error());
    return accountJson(*a);
  });
}

Result<nlohmann::json> AccountService::remove(const Caller& c) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto& vaults = ctx_.store->vaults();
    // Owned vaults go first, so the loops below deal with vaults that belong to someone else. All
    // of these lookups use the account id and therefore run before the account is removed.
    for (const auto& id : vaults.ownedBy(c.accountId)) vaults.removeVault(id);
    // Vaults it was a member of now hold a key it knew.
    for (const auto& [vault, member] : vaults.visibleTo(c.accountId)) {
      vaults.setNeedsRotation(vault.id, true);
    }
    // Vaults hidden by travel mode are asked for separately, since the member knew their keys as
    // well.
    for (const auto& id : vaults.hiddenByTravel(c.accountId)) vaults.setNeedsRotation(id, true);
    ctx_.store->accounts().remove(c.accountId);
    return nlohmann::json{{"deleted", true}};
  });
}

Result<nlohmann::json> AccountService::changePassword(const Caller& c, const PasswordMaterial& m) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    // Only tests that the account still exists; the row itself isn't used.
    if (auto a = load(c.accountId); !a) return std::unexpected(a.error());
    ctx_.store->accounts().setPassword(c.accountId, m);
    // Other devices must prove the new password before they sync again.
    ctx_.store->sessions().removeAllExcept(c.accountId, c.sessionId);
    // kdf is kept as JSON text and parsed so that the client gets an object, not a quoted string.
    // parse throws on malformed text, so m.kdf must already be valid JSON.
    return nlohmann::json{{"ok", true}, {"kdf", nlohmann::json::parse(m.kdf)}};
  });
}

namespace {
// Gives JSON null unless both the version and the time are recorded, so clients never see half an
// acceptance.
nlohmann::json acceptance(const AccountRecord& a) {
  if (!a.termsVersion || !a.termsAcceptedAt) return nullptr;
  return {{"version", *a.termsVersion}, {"acceptedAt", isoTime(*a.termsAcceptedAt)}};
}
}  // namespace

Result<nlohmann::json> AccountService::terms(const Caller& c) {
  return ctx_.store->read([&]() -> Result<nlohmann::json> {
    auto a = load(c.accountId);
    if (!a) return std::unexpected(a.error());
    return nlohmann::json{{"acceptance", acceptance(*a)}, {"currentVersion", kTermsVersion}};
  });
}

Result<nlohmann::json> AccountService::acceptTerms(const Caller& c, const std::string& version) {
  // Only the current version can be accepted; a client showing older terms gets 400 before the
  // store is touched.
  if (version != kTermsVersion) {
    return fail(400, "version must be the current terms version " + std::string(kTermsVersion));
  }
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    // Stored before the account is loaded, so the answer shows the acceptance just made.
    ctx_.store->accounts().setTerms(c.accountId, version, ctx_.now());
    auto a = load(c.accountId);
    if (!a) return std::unexpected(a.error());
    return nlohmann::json{{"acceptance", acceptance(*a)}};
  });
}

Result<nlohmann::json> AccountService::travel(const Caller& c) {
  return ctx_.store->read([&]() -> Result<nlohmann::json> {
    auto a = load(c.accountId);
    if (!a) return std::unexpected(a.error());
    return nlohmann::json{{"enabled", a->travelEnabled}};
  });
}

Result<nlohmann::json> AccountService::setTravel(const Caller& c, bool enabled) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto a = load(c.accountId);
    if (!a) return std::unexpected(a.error());
    // Only the change from on to off feeds items again; switching off twice does nothing extra.
    // The hidden vaults have to be listed before setTravel below, while travel mode is still on.
    if (a->travelEnabled && !enabled) {
      // The devices forgot these vaults; their items come back after the current cursor.
      auto& items = ctx_.store->items();
      for (const auto& id : ctx_.store->vaults().hiddenByTravel(c.accountId)) {
        items.refeedVault(id, c.accountId);
      }
    }
    ctx_.store->accounts().setTravel(c.accountId, enabled);
    return nlohmann::json{{"enabled", enabled}};
  });
}

Result<nlohmann::json> AccountService::recoveryStatus(const Caller& c) {
  return ctx_.store->read([&]() -> Result<nlohmann::json> {
    auto a = load(c.accountId);
    if (!a) return std::unexpected(a.error());
    // Needs both fields, which also makes the dereference of recoveryCreatedAt below valid.
    const bool on = a->recoveryVerifier.has_value() && a->recoveryCreatedAt.has_value();
    return nlohmann::json{
        {"enabled", on},
        {"createdAt", on ? nlohmann::json(isoTime(*a->recoveryCreatedAt)) : nlohmann::json()}};
  });
}

Result<nlohmann::json> AccountService::setRecovery(const Caller& c, const std::string& salt,
                                                   const std::string& verifier,
                                                   const std::string& blob) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    // Read once, so the stored time and the one in the answer are the same.
    const auto now = ctx_.now();
    ctx_.store->accounts().setRecovery(c.accountId, salt, verifier, blob, now);
    return nlohmann::json{{"createdAt", isoTime(now)}};
  });
}

Result<nlohmann::json> AccountService::recoveryAccount(const Caller& c) {
  return ctx_.store->read([&]() -> Result<nlohmann::json> {
    auto a = load(c.accountId);
    if (!a) return std::unexpected(a.error());
    // The client can't use the blob without its salt, so a missing one of either counts as no
    // recovery at all.
    if (!a->recoverySalt || !a->recoveryBlob) return fail(404, "No recovery code is set up");
    return nlohmann::json{
        {"account", accountJson(*a)},
        {"recovery", {{"salt", *a->recoverySalt}, {"encBlob", *a->recoveryBlob}}}};
  });
}

// Ends a recovery: sets the new password, clears the recovery data, drops sessions and trusted
// devices, then signs in afresh, all in one write.
Result<nlohmann::json> AccountService::recoveryReset(const Caller& c, const PasswordMaterial& m,
                                                     const std::string& deviceName) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto a = load(c.accountId);
    if (!a) return std::unexpected(a.error());
    auto& accounts = ctx_.store->accounts();
    accounts.setPassword(c.accountId, m);
    // A recovery code works once; every other device signs in again.
    accounts.setRecovery(c.accountId, std::nullopt, std::nullopt, std::nullopt, std::nullopt);
    auto& sessions = ctx_.store->sessions();
    sessions.removeAllExcept(c.accountId, "");
    sessions.removeDevicesExcept(c.accountId, "");
    // Opened after the removals, so the new session isn't among those they end.
    return auth_.openSession(c.accountId, "access", deviceName);
  });
}

Result<nlohmann::json> AccountService::devices(const Caller& c) {
  return ctx_.store->read([&]() -> Result<nlohmann::json> {
    auto& store = ctx_.store->sessions();
    auto sessions = nlohmann::json::array();
    // Lists "access" sessions only; a recovery session in progress doesn't show up.
    for (const auto& s : store.list(c.accountId, "access")) {
      sessions.push_back({{"id", s.id},
                          {"deviceName", s.deviceName},
                          {"createdAt", isoTime(s.createdAt)},
                          {"lastUsedAt", isoTime(s.lastUsedAt)},
                          {"expiresAt", isoTime(s.expiresAt)},
                          {"current", s.id == c.sessionId}});
    }
    auto trusted = nlohmann::json::array();
    // Trusted devices expire by idleness, not by age. The cutoff drops those unused for longer
    // than kTrustedDeviceIdleMs, and expiresAt below is worked out from the last use, so each use
    // moves it forward.
    for (const auto& d : store.devices(c.accountId, ctx_.now() - kTrustedDeviceIdleMs)) {
      trusted.push_back({{"id", d.id},
                         {"deviceName", d.deviceName},
                         {"createdAt", isoTime(d.createdAt)},
                         {"lastUsedAt", isoTime(d.lastUsedAt)},
                         {"expiresAt", isoTime(d.lastUsedAt + kTrustedDeviceIdleMs)}});
    }
    return nlohmann::json{{"sessions", sessions}, {"trusted", trusted}};
  });
}

Result<nlohmann::json> AccountService::revokeDevice(const Caller& c, const std::string& id) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto& store = ctx_.store->sessions();
    // The lists from devices() both give out ids, so the id is tried as a session first and, only
    // if that removes nothing, as a trusted device. 404 means neither matched.
    if (!store.remove(c.accountId, id) && !store.removeDevice(c.accountId, id)) {
      return fail(404, "No signed-in device with that id");
    }
    return nlohmann::json{{"ok", true}};
  });
}

Result<nlohmann::json> AccountService::signOutOthers(
    const Caller& c, const std::optional<std::string>& deviceToken) {
  return ctx_.store->write([&]() -> Result<nlohmann::json> {
    auto& store = ctx_.store->sessions();
    const auto sessions = store.removeAllExcept(c.accountId, c.sessionId);
    const auto devices =
        store.removeDevicesExcept(c.accountId, deviceToken ? tokenHash(*deviceToken) : "");
    return nlohmann::json{{"sessionsEnded", sessions}, {"trustedRemoved", devices}};
  });
}

}  // namespace obelin::server
