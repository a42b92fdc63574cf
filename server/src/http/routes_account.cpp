/*
 * Registers the routes for an account, its password, terms, travel setting, recovery and devices.
 * The helpers at the top turn a JSON body into the structs the account service takes, and throw a
 * FieldError before the service is called if a member is wrong. Handlers then pass the caller and
 * the checked values to api.accounts and wrap the result with answer(). The handlers hold a
 * reference to the Api, so it must outlive the server.
 */
#include "crypto/srp.h"
#include "http/api.h"

namespace obelin::server {
namespace {

// KDF settings outside these bounds would make every client refuse the account.
std::string kdfText(const Fields& kdf) {
  if (kdf.text("algo", 64) != "PBKDF2-HMAC-SHA256")
    throw FieldError("kdf.algo must be PBKDF2-HMAC-SHA256");
  // Both ends are allowed: 650000 passes and 649999 is refused.
  const auto iterations = kdf.integer("iterations", 650000, 10000000);
  const auto salt = kdf.sealed("salt", 64);
  // The limit of 64 above only bounds the text to decode; the rule is the decoded size. Sixteen
  // bytes take 22 base64url characters without padding.
  if (fromBase64url(salt)->size() != 16) throw FieldError("kdf.salt must be 16 bytes");
  // The settings are rebuilt from the checked values, so extra members a client sent are not
  // stored.
  return Json{{"algo", "PBKDF2-HMAC-SHA256"}, {"iterations", iterations}, {"salt", salt}}.dump();
}

struct SrpRegistration {
  std::string salt;
  std::string verifier;
};

SrpRegistration srpRegistration(const Fields& srp) {
  if (srp.text("group", 32) != srp::kGroupName) throw FieldError("srp.group must be RFC5054-2048");
  auto salt = srp.sealed("salt", 128);
  auto verifier = srp.sealed("verifier", 1024);
  // The group check needs the decoded bytes, but the struct keeps the base64url text as it was
  // sent.
  if (!srp::inGroup(*fromBase64url(verifier)))
    throw FieldError("srp.verifier is not a valid verifier");
  return {salt, verifier};
}

// Shared by the password change and the recovery reset. Here kdf and encKeyset sit at the top
// level of the body, whereas newAccount reads them from inside "account"; srp is at the top level
// in both.
PasswordMaterial passwordMaterial(const Json& body) {
  Fields f(body);
  auto kdf = kdfText(f.object("kdf"));
  auto reg = srpRegistration(f.object("srp"));
  return PasswordMaterial{kdf, f.sealed("encKeyset", 65536), reg.salt, reg.verifier};
}

NewAccount newAccount(const Json& body) {
  Fields f(body);
  const auto account = f.object("account");
  const auto vault = f.object("firstVault");
  const auto reg = srpRegistration(f.object("srp"));
  // has() treats null as absent, so a client may send googleProof as null and still register.
  if (f.has("googleProof")) throw FieldError("Google sign-in isn't enabled on this server");
  NewAccount n;
  n.account.id = account.uuid("accountId");
  n.account.email = account.email("email");
  n.account.kdf = kdfText(account.object("kdf"));
  n.account.secretKeyVersion = account.text("secretKeyVersion", 8);
  n.account.encKeyset = account.sealed("encKeyset", 65536);
  n.account.publicKey = account.sealed("publicKey", 4096);
  n.account.srpSalt = reg.salt;
  n.account.srpVerifier = reg.verifier;
  // Acceptance is optional at sign-up. Without it termsVersion isn't read at all; with it the
  // version must match the server's current one exactly, so nobody is recorded as accepting
  // another text.
  if (f.optBoolean("termsAccepted", false)) {
    auto version = f.text("termsVersion", 32);
    if (version != kTermsVersion)
      throw FieldError("termsVersion must be " + std::string(kTermsVersion));
    n.account.termsVersion = version;
  }
  n.vaultId = vault.uuid("vaultId");
  n.vaultEncName = vault.sealed("encName", 65536);
  n.vaultEncKey = vault.sealed("encVaultKey", 4096);
  n.deviceName = cleanDeviceName(f.optText("deviceName"));
  return n;
}

}  // namespace

void addAccountRoutes(httplib::Server& s, Api& api) {
  const auto limit = api.ctx.config.maxJsonBytes;
  auto authed = [&api](Need need, CallerRoute route) {
    return authedRoute(api, need, std::move(route));
  };

  s.Post("/v1/account", jsonRoute([&api, limit](const httplib::Request& req) {
           return answer(api.accounts.create(newAccount(parseBody(req, limit))), 201);
         }));
  s.Get("/v1/account", authed(Need::Access, [&api](const Caller& c, const httplib::Request&) {
          return answer(api.accounts.get(c));
        }));
  // Deleting the account and changing its password ask for Need::Fresh, where reading the account
  // only asks for Need::Access.
  s.Delete("/v1/account", authed(Need::Fresh, [&api](const Caller& c, const httplib::Request&) {
             return answer(api.accounts.remove(c));
           }));
  s.Post("/v1/account/password",
         authed(Need::Fresh, [&api, limit](const Caller& c, const httplib::Request& req) {
           return answer(api.accounts.changePassword(c, passwordMaterial(parseBody(req, limit))));
         }));
  s.Get("/v1/account/terms", authed(Need::Access, [&api](const Caller& c, const httplib::Request&) {
          return answer(api.accounts.terms(c));
        }));
  s.Post("/v1/account/terms",
         authed(Need::Access,
                [&api, limit](const Caller& c, const httplib::Request& req) -> Result<Reply> {
                  const auto body = parseBody(req, limit);
                  Fields f(body);
                  // A missing or non-boolean member already throws in boolean(), so this line only
                  // handles an explicit false.
                  if (!f.boolean("accepted")) return fail(400, "accepted must be true");
                  return answer(api.accounts.acceptTerms(c, f.text("version", 32)));
                }));
  s.Get("/v1/account/travel",
        authed(Need::Access, [&api](const Caller& c, const httplib::Request&) {
          return answer(api.accounts.travel(c));
        }));
  s.Put("/v1/account/travel",
        jsonRoute([&api, limit](const httplib::Request& req) -> Result<Reply> {
          // The body is parsed before the caller is authorised because the level needed depends on
          // it: true asks for Need::Access, false for Need::Fresh. That is why this route calls
          // authorise() itself instead of using authed.
          const auto body = parseBody(req, limit);
          const bool enabled = Fields(body).boolean("enabled");
          // Switching travel safety off brings hidden vaults back: that needs the password.
          auto caller = authorise(api, req, enabled ? Need::Access : Need::Fresh);
          if (!caller) return std::unexpected(caller.error());
          return answer(api.accounts.setTravel(*caller, enabled));
        }));
  s.Get("/v1/account/recovery",
        authed(Need::Access, [&api](const Caller& c, const httplib::Request&) {
          return answer(api.accounts.recoveryStatus(c));
        }));
  s.Put("/v1/account/recovery",
        authed(Need::Access, [&api, limit](const Caller& c, const httplib::Request& req) {
          // Fields keeps only a reference, so the parsed body needs a name that lives as long as
          // f.
          const auto body = parseBody(req, limit);
          Fields f(body);
          const auto reg = srpRegistration(f.object("srp"));
          return answer(
              api.accounts.setRecovery(c, reg.salt, reg.verifier, f.sealed("encBlob", 65536)));
        }));
  s.Get("/v1/recovery/account",
        authed(Need::Recovery, [&api](const Caller& c, const httplib::Request&) {
          return answer(api.accounts.recoveryAccount(c));
        }));
  // Recovery ends by setting a complete new set of password material, under the same checks as an
  // ordinary password change. A missing device name becomes "This device".
  s.Post("/v1/recovery/reset",
         authed(Need::Recovery, [&api, limit](const Caller& c, const httplib::Request& req) {
           const auto body = parseBody(req, limit);
           return answer(api.accounts.recoveryReset(
               c, passwordMaterial(body), cleanDeviceName(Fields(body).optText("deviceName"))));
         }));
  s.Get("/v1/account/devices",
        authed(Need::Access, [&api](const Caller& c, const httplib::Request&) {
          return answer(api.accounts.devices(c));
        }));
  // The group matches one path segment, and index 1 picks it out, since match 0 is the whole path.
  s.Delete(R"(/v1/account/devices/([^/]+))",
           authed(Need::Access, [&api](const Caller& c, const httplib::Request& req) {
             return answer(api.accounts.revokeDevice(c, pathUuid(req, 1, "Device")));
           }));
  s.Post("/v1/account/devices/sign-out-others",
         authed(Need::Access, [&api, limit](const Caller& c, const httplib::Request& req) {
           // The token may be left out, in which case the service gets an empty optional, but the
           // body still has to parse.
           const auto body = parseBody(req, limit);
           return answer(api.accounts.signOutOthers(c, Fields(body).optText("deviceToken", 128)));
         }));
}

}  // namespace obelin::server
