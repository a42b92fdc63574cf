/*
 * Maps the vault endpoints onto api.vaults: listing, creating, renaming, removing, storing a key,
 * the travel flag and key rotation. Rotation takes two calls: the client reads a plan with GET,
 * then posts the re-sealed data in a single request. That request has its own size limit and its
 * own parser, rotateRequest, because it carries lists of items, members and invitations; the other
 * bodies are held to maxJsonBytes.
 */
#include "http/api.h"

namespace obelin::server {
namespace {

// Turns the whole body into a RotateRequest before the service is called, so a bad entry anywhere
// in the lists stops the rotation before it begins.
RotateRequest rotateRequest(const Json& body) {
  Fields f(body);
  RotateRequest r;
  r.fromKeyVersion = f.integer("fromKeyVersion", 1, INT32_MAX);
  // Optional: without it removeAccountId keeps its default and the request names nobody to remove.
  if (f.has("removeAccountId")) r.removeAccountId = f.uuid("removeAccountId");
  r.encName = f.sealed("encName", 65536);
  // Required here, whereas rename accepts a request without it.
  r.expectedEncName = f.sealed("expectedEncName", 65536);
  r.encVaultKey = f.sealed("encVaultKey", 4096);
  for (const auto& entry : f.array("items")) {
    // Fields reads an object's members, so each entry is tested first; a list such as [1, 2] gets
    // an error that names the list.
    if (!entry.is_object()) throw FieldError("items must hold objects");
    Fields i(entry);
    // Each item brings the version the client re-sealed, along with both of its sealed parts.
    r.items.push_back(RotatedItem{i.uuid("id"), i.integer("expectedVersion", 0, INT64_MAX),
                                  i.sealed("encOverview"), i.sealed("encDetails")});
  }
  for (const auto& entry : f.array("members")) {
    if (!entry.is_object()) throw FieldError("members must hold objects");
    Fields m(entry);
    r.members.push_back(
        MemberKeyUpdate{m.uuid("accountId"), m.sealed("sealedKey", 4096), m.sealed("proof", 256)});
  }
  // Unlike items and members, this list may be missing, which leaves r.invites empty.
  if (f.has("invites")) {
    for (const auto& entry : f.array("invites")) {
      if (!entry.is_object()) throw FieldError("invites must hold objects");
      Fields i(entry);
      r.invites.push_back(ReissuedInvite{i.uuid("id"), i.sealed("sealedKey", 4096),
                                         i.sealed("sealedName", 65536), i.sealed("proof", 256)});
    }
  }
  return r;
}

}  // namespace

void addVaultRoutes(httplib::Server& s, Api& api) {
  const auto limit = api.ctx.config.maxJsonBytes;
  // Kept apart from limit so that rotations can be allowed a larger body without raising the bound
  // for the other routes. The server's payload ceiling takes this value into account.
  const auto rotationLimit = api.ctx.config.maxRotationBytes;
  const std::string vault = R"(/v1/vaults/([^/]+))";

  s.Get("/v1/vaults",
        authedRoute(api, Need::Access, [&api](const Caller& c, const httplib::Request&) {
          return answer(api.vaults.list(c));
        }));
  s.Post(
      "/v1/vaults",
      authedRoute(api, Need::Access, [&api, limit](const Caller& c, const httplib::Request& req) {
        const auto body = parseBody(req, limit);
        Fields f(body);
        // The client picks the new vault's id, so it comes from the body and not from the path.
        return answer(api.vaults.create(c, f.uuid("id"), f.sealed("encName", 65536),
                                        f.sealed("encVaultKey", 4096)),
                      201);
      }));
  s.Patch(vault, authedRoute(api, Need::Access,
                             [&api, limit](const Caller& c, const httplib::Request& req) {
                               const auto id = pathUuid(req, 1, "Vault");
                               const auto body = parseBody(req, limit);
                               Fields f(body);
                               return answer(api.vaults.rename(c, id, f.sealed("encName", 65536),
                                                               f.optSealed("expectedEncName")));
                             }));
  s.Delete(vault,
           authedRoute(api, Need::Access, [&api](const Caller& c, const httplib::Request& req) {
             return answer(api.vaults.remove(c, pathUuid(req, 1, "Vault")));
           }));
  s.Post(
      vault + "/key",
      authedRoute(api, Need::Access, [&api, limit](const Caller& c, const httplib::Request& req) {
        const auto id = pathUuid(req, 1, "Vault");
        const auto body = parseBody(req, limit);
        Fields f(body);
        // Key versions start at 1 here, as they do for fromKeyVersion in a rotation, so 0 is
        // refused.
        return answer(api.vaults.storeKey(c, id, f.integer("keyVersion", 1, INT32_MAX),
                                          f.sealed("encVaultKey", 4096)));
      }));
  s.Put(vault + "/travel",
        authedRoute(api, Need::Access, [&api, limit](const Caller& c, const httplib::Request& req) {
          const auto id = pathUuid(req, 1, "Vault");
          const auto body = parseBody(req, limit);
          return answer(api.vaults.setTravelSafe(c, id, Fields(body).boolean("safe")));
        }));
  s.Get(vault + "/rotation",
        authedRoute(api, Need::Access, [&api](const Caller& c, const httplib::Request& req) {
          return answer(api.vaults.rotationPlan(c, pathUuid(req, 1, "Vault")));
        }));
  s.Post(
      vault + "/rotate",
      authedRoute(
          api, Need::Access, [&api, rotationLimit](const Caller& c, const httplib::Request& req) {
            // Reading the id first means a bad path is refused before a possibly large body is
            // parsed.
            const auto id = pathUuid(req, 1, "Vault");
            return answer(api.vaults.rotate(c, id, rotateRequest(parseBody(req, rotationLimit))));
          }));
}

}  // namespace obelin::server
