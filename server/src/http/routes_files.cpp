/*
 * Serves upload, download and deletion of a file under the id in its path. Upload and delete run
 * inside authedRoute, which hands them a Caller, while download authorises on its own. Request
 * values are checked here first, then api.files does the work.
 */
#include "crypto/hashing.h"
#include "http/api.h"

namespace obelin::server {
namespace {

std::string queryUuid(const httplib::Request& req, const char* name) {
  const auto value = req.get_param_value(name);
  if (!isUuid(value)) throw FieldError(std::string(name) + " must be a lower-case UUID");
  return value;
}

std::string querySha256(const httplib::Request& req) {
  const auto value = req.get_param_value("sha256");
  // A missing parameter reads as an empty string and fails the length test. Capital A to F is
  // refused too.
  const bool ok =
      value.size() == 64 && value.find_first_not_of("0123456789abcdef") == std::string::npos;
  if (!ok) throw FieldError("sha256 must be 64 lower-case hexadecimal digits");
  return value;
}

}  // namespace

void addFileRoutes(httplib::Server& s, Api& api) {
  const std::string file = R"(/v1/files/([^/]+))";
  s.Put(file, authedRoute(api, Need::Access,
                          [&api](const Caller& c, const httplib::Request& req) -> Result<Reply> {
                            // The server-wide ceiling is the largest of three limits, so a body
                            // can pass it and still be too big for a file. Exactly maxFileBytes is
                            // accepted.
                            if (req.body.size() > api.ctx.config.maxFileBytes) {
                              return fail(413, "That file is bigger than this server accepts");
                            }
                            const Upload u{pathUuid(req, 1, "File"), queryUuid(req, "vaultId"),
                                           queryUuid(req, "itemId"), querySha256(req)};
                            auto r = api.files.upload(c, u, req.body);
                            if (!r) return std::unexpected(r.error());
                            return Reply{r->first, r->second};
                          }));
  // Success sends raw bytes, not a Reply, so this handler goes without authedRoute and turns
  // failures into responses itself.
  s.Get(file, [&api](const httplib::Request& req, httplib::Response& res) {
    try {
      auto caller = authorise(api, req, Need::Access);
      if (!caller) return sendError(res, caller.error());
      auto data = api.files.download(*caller, pathUuid(req, 1, "File"));
      if (!data) return sendError(res, data.error());
      res.status = 200;
      res.set_content(std::string(data->begin(), data->end()), "application/octet-stream");
    } catch (const ApiError& e) {
      // Uncaught, this would reach the server's exception handler and be answered as a 500.
      sendError(res, e);
    }
  });
  s.Delete(file,
           authedRoute(api, Need::Access, [&api](const Caller& c, const httplib::Request& req) {
             return answer(api.files.remove(c, pathUuid(req, 1, "File")));
           }));
}

}  // namespace obelin::server
