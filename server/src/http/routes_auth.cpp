/*
 * Registers the sign-in, second-step and sign-out routes. A sign-in posts to start and then to
 * finish, which names its challenge by challengeId; the mfa routes carry an mfaToken instead.
 * Handlers check the members through Fields and leave the decisions to api.auth.
 */
#include "http/api.h"
#include "http/request_checks.h"

namespace obelin::server {
namespace {

SignInRequest signInRequest(const httplib::Request& req, const Json& body, const Config& c) {
  Fields f(body);
  // Braces evaluate left to right, so with several wrong members the email is reported first.
  return SignInRequest{f.email("email"), f.sealed("A", 1024), clientAddress(req, c)};
}

FinishRequest finishRequest(const Json& body) {
  Fields f(body);
  return FinishRequest{f.text("challengeId", 64), f.sealed("M1", 128),
                       f.optText("deviceToken", 128), cleanDeviceName(f.optText("deviceName"))};
}

}  // namespace

void addAuthRoutes(httplib::Server& s, Api& api) {
  const auto limit = api.ctx.config.maxJsonBytes;
  // Password and recovery sign-in share their handlers and differ only in path and flag. The flag
  // is captured by value because the loop variable is gone by the time a request arrives.
  for (const bool recovery : {false, true}) {
    const std::string base = recovery ? "/v1/auth/recovery/" : "/v1/auth/srp/";
    s.Post(base + "start", jsonRoute([&api, limit, recovery](const httplib::Request& req) {
             const auto body = parseBody(req, limit);
             return answer(api.auth.start(signInRequest(req, body, api.ctx.config), recovery));
           }));
    s.Post(base + "finish", jsonRoute([&api, limit, recovery](const httplib::Request& req) {
             return answer(api.auth.finish(finishRequest(parseBody(req, limit)), recovery));
           }));
  }
  s.Post("/v1/auth/mfa/sms", jsonRoute([&api, limit](const httplib::Request& req) {
           const auto body = parseBody(req, limit);
           return answer(api.auth.sendSignInCode(Fields(body).text("mfaToken", 128)));
         }));
  s.Post(
      "/v1/auth/mfa/verify", jsonRoute([&api, limit](const httplib::Request& req) {
        const auto body = parseBody(req, limit);
        Fields f(body);
        auto code = f.text("code", 64);
        // People may type a code in groups, so "123 456" becomes "123456". The limit of 64 was
        // applied with the spaces still in.
        std::erase_if(code, [](char c) { return c == ' '; });
        // An absent device name is passed on as absent, unlike in finishRequest, where it becomes
        // "This device". A blank one still gets that default.
        return answer(api.auth.verify(
            f.text("mfaToken", 128), f.text("method", 16), code, f.optBoolean("trustDevice", false),
            f.has("deviceName") ? std::optional(cleanDeviceName(f.optText("deviceName")))
                                : std::nullopt));
      }));
  s.Post("/v1/auth/logout", jsonRoute([&api, limit](const httplib::Request& req) -> Result<Reply> {
           auto caller = authorise(api, req, Need::Access);
           // The level needed is fixed here, so a caller who is turned away gets the error before
           // the body is parsed.
           if (!caller) return std::unexpected(caller.error());
           const auto body = parseBody(req, limit);
           return answer(api.auth.logout(*caller, Fields(body).optText("deviceToken", 128)));
         }));

  // Google sign-in is not offered by this server.
  s.Get("/v1/auth/google/config", jsonRoute([](const httplib::Request&) {
          // A client that asks gets a normal 200 with both flags false, so it can tell without
          // handling an error.
          return Result<Reply>(Reply{200, Json{{"enabled", false}, {"desktop", false}}});
        }));
  // Matches a POST to any path below google/, and gives the same message as newAccount does for a
  // googleProof.
  s.Post(R"(/v1/auth/google/(.+))", jsonRoute([](const httplib::Request&) -> Result<Reply> {
           return fail(404, "Google sign-in isn't enabled on this server");
         }));
}

}  // namespace obelin::server
