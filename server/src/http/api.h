#pragma once

#include <httplib.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

#include "api_error.h"
#include "http/fields.h"
#include "service/account_service.h"
#include "service/auth_service.h"
#include "service/file_service.h"
#include "service/item_service.h"
#include "service/mfa_service.h"
#include "service/share_service.h"
#include "service/vault_service.h"

namespace obelin::server {

using Json = nlohmann::json;

// The services behind the routes.
struct Api {
  explicit Api(Context& c)
      : ctx(c), auth(c), accounts(c, auth), mfa(c), vaults(c), items(c), files(c), shares(c) {}

  Context& ctx;
  AuthService auth;
  AccountService accounts;
  MfaService mfa;
  VaultService vaults;
  ItemService items;
  FileService files;
  ShareService shares;
};

// One answer of a JSON route: status and body.
struct Reply {
  int status = 200;
  Json body;
};

using JsonRoute = std::function<Result<Reply>(const httplib::Request&)>;

void sendJson(httplib::Response& res, int status, const Json& body);
void sendError(httplib::Response& res, const ApiError& e);

// Wraps a route: bad fields become 400, results become the answer.
httplib::Server::Handler jsonRoute(JsonRoute route);

using CallerRoute = std::function<Result<Reply>(const Caller&, const httplib::Request&)>;
// A route for a signed-in caller; the session must be of the needed kind.
httplib::Server::Handler authedRoute(Api& api, Need need, CallerRoute route);

// The request's JSON object (an empty body counts as {}); refuses bodies over `limit`.
Json parseBody(const httplib::Request& req, std::size_t limit);
Result<Caller> authorise(Api& api, const httplib::Request& req, Need need);
std::string pathParam(const httplib::Request& req, std::size_t index);
std::string pathUuid(const httplib::Request& req, std::size_t index, const char* what);

// Turns a service result into a reply with the given success status.
inline Result<Reply> answer(Result<Json> r, int status = 200) {
  if (!r) return std::unexpected(r.error());
  return Reply{status, std::move(*r)};
}

void addAuthRoutes(httplib::Server& s, Api& api);
void addAccountRoutes(httplib::Server& s, Api& api);
void addMfaRoutes(httplib::Server& s, Api& api);
void addVaultRoutes(httplib::Server& s, Api& api);
void addMemberRoutes(httplib::Server& s, Api& api);
void addItemRoutes(httplib::Server& s, Api& api);
void addFileRoutes(httplib::Server& s, Api& api);
void addShareRoutes(httplib::Server& s, Api& api);

}  // namespace obelin::server
