/*
 * Covers both sides of share links. Signed-in callers create, list and revoke shares through
 * api.shares, while anyone holding a link loads the static page under /s, whose script then posts
 * its token to the view route. That route takes no Caller, so it is limited per remote address
 * instead.
 */
#include "http/api.h"
#include "http/share_page.h"

namespace obelin::server {
namespace {

// Copies the checked fields out of the body. expiresIn is required, while maxViews may be left out
// but can't be 0.
NewShare newShare(const Json& body) {
  Fields f(body);
  NewShare s;
  s.id = f.uuid("id");
  s.vaultId = f.uuid("vaultId");
  s.itemId = f.uuid("itemId");
  s.ciphertext = f.sealed("ciphertext", 1 << 20);
  s.expiresIn = f.integer("expiresIn", 60, 2592000);
  s.maxViews = f.optInteger("maxViews", 1, 1000000);
  return s;
}

void sendAsset(httplib::Response& res, std::string_view body, const char* type) {
  res.status = 200;
  res.set_header("Content-Security-Policy", std::string(kSharePagePolicy));
  // Says the same as frame-ancestors in the policy, for browsers that only know the older header.
  res.set_header("X-Frame-Options", "DENY");
  res.set_content(std::string(body), type);
}

}  // namespace

void addShareRoutes(httplib::Server& s, Api& api) {
  const auto limit = api.ctx.config.maxJsonBytes;
  s.Post(
      "/v1/shares",
      authedRoute(api, Need::Access, [&api, limit](const Caller& c, const httplib::Request& req) {
        return answer(api.shares.create(c, newShare(parseBody(req, limit))), 201);
      }));
  s.Get("/v1/shares",
        authedRoute(api, Need::Access, [&api](const Caller& c, const httplib::Request&) {
          return answer(api.shares.list(c));
        }));
  s.Delete(R"(/v1/shares/([^/]+))",
           authedRoute(api, Need::Access, [&api](const Caller& c, const httplib::Request& req) {
             return answer(api.shares.revoke(c, pathUuid(req, 1, "Share link")));
           }));
  // The share page's only call: counts a view and hands out the sealed copy.
  s.Post("/v1/shares/view", jsonRoute([&api, limit](const httplib::Request& req) -> Result<Reply> {
           // Counted before the body is parsed, so malformed requests use up the allowance too.
           // The prefix keeps this count apart from others kept for the same address.
           if (!api.ctx.limiter.allow("view:" + req.remote_addr, 120, 60 * 1000, api.ctx.now())) {
             return fail(429, "Too many attempts. Try again in a few minutes.");
           }
           const auto body = parseBody(req, limit);
           return answer(api.shares.view(Fields(body).text("token", 128)));
         }));
  // Matches /s and /s/ alike; the page links its script and style by absolute path, so both forms
  // load them.
  s.Get(R"(/s/?)", [](const httplib::Request&, httplib::Response& res) {
    sendAsset(res, kSharePageHtml, "text/html; charset=utf-8");
  });
  s.Get("/s/viewer.js", [](const httplib::Request&, httplib::Response& res) {
    sendAsset(res, kSharePageScript, "text/javascript; charset=utf-8");
  });
  s.Get("/s/viewer.css", [](const httplib::Request&, httplib::Response& res) {
    sendAsset(res, kSharePageStyle, "text/css; charset=utf-8");
  });
}

}  // namespace obelin::server
