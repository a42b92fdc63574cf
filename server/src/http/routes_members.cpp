/*
 * Maps vault membership, invitations and key lookup onto api.vaults. Each route asks for
 * Need::Access and passes the Caller along, so decisions about what that caller may do to a vault
 * are not made here. Ids come from the path and the other values from a JSON body parsed under
 * maxJsonBytes.
 */
#include "http/api.h"

namespace obelin::server {

void addMemberRoutes(httplib::Server& s, Api& api) {
  const auto limit = api.ctx.config.maxJsonBytes;
  const std::string vault = R"(/v1/vaults/([^/]+))";
  // Built on the vault pattern, so capture 1 is the vault and capture 2 the member. Another group
  // added to the vault pattern would shift these numbers.
  const std::string member = vault + R"(/members/([^/]+))";

  s.Get(vault + "/members",
        authedRoute(api, Need::Access, [&api](const Caller& c, const httplib::Request& req) {
          return answer(api.vaults.members(c, pathUuid(req, 1, "Vault")));
        }));
  s.Patch(
      member,
      authedRoute(api, Need::Access, [&api, limit](const Caller& c, const httplib::Request& req) {
        // Both ids are read before the body is parsed, so a bad path is reported ahead of a bad
        // body.
        const auto id = pathUuid(req, 1, "Vault");
        const auto accountId = pathUuid(req, 2, "Member");
        const auto body = parseBody(req, limit);
        return answer(api.vaults.setRole(c, id, accountId, Fields(body).role("role")));
      }));
  s.Delete(member,
           authedRoute(api, Need::Access, [&api](const Caller& c, const httplib::Request& req) {
             return answer(
                 api.vaults.removeMember(c, pathUuid(req, 1, "Vault"), pathUuid(req, 2, "Member")));
           }));
  s.Post(
      vault + "/invites",
      authedRoute(api, Need::Access, [&api, limit](const Caller& c, const httplib::Request& req) {
        const auto id = pathUuid(req, 1, "Vault");
        const auto body = parseBody(req, limit);
        Fields f(body);
        // The braces evaluate their entries left to right, so with several bad fields the first in
        // this order is the one reported. Success is answered with 201, as an invitation is
        // created.
        return answer(
            api.vaults.invite(c, id,
                              InviteRequest{f.uuid("recipientAccountId"), f.email("email"),
                                            f.role("role"), f.sealed("sealedKey", 4096),
                                            f.sealed("sealedName", 65536), f.sealed("proof", 256)}),
            201);
      }));
  s.Get("/v1/invites",
        authedRoute(api, Need::Access, [&api](const Caller& c, const httplib::Request&) {
          return answer(api.vaults.invitations(c));
        }));
  // The capture stops at a slash, so it holds only the id and not the accept suffix.
  s.Post(
      R"(/v1/invites/([^/]+)/accept)",
      authedRoute(api, Need::Access, [&api, limit](const Caller& c, const httplib::Request& req) {
        const auto id = pathUuid(req, 1, "Invitation");
        const auto body = parseBody(req, limit);
        return answer(api.vaults.accept(c, id, Fields(body).sealed("encVaultKey", 4096)));
      }));
  s.Delete(R"(/v1/invites/([^/]+))",
           authedRoute(api, Need::Access, [&api](const Caller& c, const httplib::Request& req) {
             return answer(api.vaults.deleteInvite(c, pathUuid(req, 1, "Invitation")));
           }));
  s.Post(
      "/v1/keys/lookup",
      authedRoute(api, Need::Access, [&api, limit](const Caller& c, const httplib::Request& req) {
        // The address travels in the body, which keeps it out of the path that the request log
        // prints.
        const auto body = parseBody(req, limit);
        return answer(api.vaults.lookup(c, Fields(body).email("email")));
      }));
}

}  // namespace obelin::server
