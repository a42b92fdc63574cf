/*
 * Gives the JSON routes a common frame: it checks the caller, reads the body and path, and turns
 * results or exceptions into an answer. authedRoute runs authorise before the route and is itself
 * wrapped by jsonRoute. parseBody and pathUuid report trouble by throwing, so they belong inside a
 * route wrapped this way.
 */
#include "http/api.h"

#include "crypto/hashing.h"

namespace obelin::server {

void sendJson(httplib::Response& res, int status, const Json& body) {
  res.status = status;
  // Invalid UTF-8 is replaced in the output; the default handler would throw.
  res.set_content(body.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
}

void sendError(httplib::Response& res, const ApiError& e) {
  Json body = e.extra.is_object() ? e.extra : Json::object();
  // Set after the extra fields, so the message wins over an "error" key among them.
  body["error"] = e.message;
  sendJson(res, e.status, body);
}

httplib::Server::Handler jsonRoute(JsonRoute route) {
  return [route = std::move(route)](const httplib::Request& req, httplib::Response& res) {
    try {
      auto r = route(req);
      if (r) {
        sendJson(res, r->status, r->body);
      } else {
        sendError(res, r.error());
      }
    } catch (const FieldError& e) {
      sendError(res, ApiError{400, e.what(), Json::object()});
    } catch (const ApiError& e) {
      sendError(res, e);
    }
  };
}

httplib::Server::Handler authedRoute(Api& api, Need need, CallerRoute route) {
  return jsonRoute(
      [&api, need, route = std::move(route)](const httplib::Request& req) -> Result<Reply> {
        // The route keeps a reference to api, which must outlive the server.
        auto caller = authorise(api, req, need);
        if (!caller) return std::unexpected(caller.error());
        return route(*caller, req);
      });
}

Json parseBody(const httplib::Request& req, std::size_t limit) {
  if (req.body.size() > limit) throw ApiError{413, "The request body is too large", Json::object()};
  if (req.body.find_first_not_of(" \t\r\n") == std::string::npos) return Json::object();
  // With exceptions off, a syntax error yields a discarded value.
  auto body = Json::parse(req.body, nullptr, false);
  if (body.is_discarded()) throw FieldError("The request body isn't valid JSON");
  if (!body.is_object()) throw FieldError("The request body must be a JSON object");
  return body;
}

Result<Caller> authorise(Api& api, const httplib::Request& req, Need need) {
  const auto header = req.get_header_value("Authorization");
  constexpr std::string_view scheme = "Bearer ";
  // A header of just the scheme's seven characters carries no token and is refused too.
  if (header.size() <= scheme.size() || !header.starts_with(scheme)) {
    return fail(401, "Sign in first");
  }
  return api.auth.authenticate(header.substr(scheme.size()), need);
}

std::string pathParam(const httplib::Request& req, std::size_t index) {
  // Index 0 is the whole matched path and 1 the first capture; an index out of range gives an
  // empty string.
  return index < req.matches.size() ? std::string(req.matches[index]) : std::string();
}

std::string pathUuid(const httplib::Request& req, std::size_t index, const char* what) {
  auto id = pathParam(req, index);
  // A malformed id gets the same 404 as an unknown one might, and an empty one from pathParam ends
  // here as well.
  if (!isUuid(id)) throw ApiError{404, std::string(what) + " not found", Json::object()};
  return id;
}

}  // namespace obelin::server
