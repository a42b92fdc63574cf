/*
 * Maps the item endpoints onto api.items: a feed read from a cursor, plus create, update and
 * delete. Handlers that take a body parse it under maxJsonBytes and read it through Fields into an
 * ItemWrite or plain arguments. Update and delete also pass on the version the client expects the
 * item to have.
 */
#include <charconv>

#include "http/api.h"

namespace obelin::server {
namespace {

// Reads the feed position; without the parameter the feed starts from 0.
std::int64_t cursor(const httplib::Request& req) {
  if (!req.has_param("since")) return 0;
  const auto text = req.get_param_value("since");
  std::int64_t value = -1;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be one number. "12x" stops before the end, an empty text or one too large
  // for 64 bits sets ec, and "-5" parses but is negative.
  if (ec != std::errc() || end != text.data() + text.size() || value < 0) {
    throw FieldError("since must be a cursor (a whole number of 0 or more)");
  }
  return value;
}

}  // namespace

void addItemRoutes(httplib::Server& s, Api& api) {
  const auto limit = api.ctx.config.maxJsonBytes;
  const std::string item = R"(/v1/items/([^/]+))";

  s.Get("/v1/items",
        authedRoute(api, Need::Access, [&api](const Caller& c, const httplib::Request& req) {
          return answer(api.items.feed(c, cursor(req)));
        }));
  s.Post("/v1/items",
         authedRoute(api, Need::Access,
                     [&api, limit](const Caller& c, const httplib::Request& req) -> Result<Reply> {
                       const auto body = parseBody(req, limit);
                       Fields f(body);
                       ItemWrite w;
                       // The id may come under either name. If both are sent they must agree; if
                       // only clientId is sent, the check below compares it with itself and
                       // passes.
                       w.id = f.has("id") ? f.uuid("id") : f.uuid("clientId");
                       if (f.has("clientId") && f.uuid("clientId") != w.id) {
                         return fail(400, "clientId must equal id");
                       }
                       w.vaultId = f.uuid("vaultId");
                       w.encOverview = f.sealed("encOverview");
                       w.encDetails = f.sealed("encDetails");
                       w.vaultKeyVersion = f.optInteger("vaultKeyVersion", 1, INT32_MAX);
                       auto created = api.items.create(c, w);
                       if (!created) return std::unexpected(created.error());
                       // The status tells the client whether this call made the row (201) or
                       // create() succeeded without a fresh one (200).
                       return Reply{created->fresh ? 201 : 200, created->row};
                     }));
  s.Put(item,
        authedRoute(api, Need::Access, [&api, limit](const Caller& c, const httplib::Request& req) {
          ItemWrite w;
          w.id = pathUuid(req, 1, "Item");
          const auto body = parseBody(req, limit);
          Fields f(body);
          // Unlike vaultKeyVersion, this is read as a required field, and 0 is an allowed value.
          w.expectedVersion = f.integer("expectedVersion", 0, INT64_MAX);
          w.encOverview = f.sealed("encOverview");
          w.encDetails = f.sealed("encDetails");
          w.vaultKeyVersion = f.optInteger("vaultKeyVersion", 1, INT32_MAX);
          return answer(api.items.update(c, w));
        }));
  s.Delete(
      item,
      authedRoute(api, Need::Access, [&api, limit](const Caller& c, const httplib::Request& req) {
        const auto id = pathUuid(req, 1, "Item");
        const auto body = parseBody(req, limit);
        Fields f(body);
        // The delete carries a JSON body because it needs expectedVersion; purge counts as false
        // unless the client sends it.
        return answer(api.items.remove(c, id, f.integer("expectedVersion", 0, INT64_MAX),
                                       f.optBoolean("purge", false)));
      }));
}

}  // namespace obelin::server
