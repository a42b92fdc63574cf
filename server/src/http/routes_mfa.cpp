/*
 * Maps the second-factor endpoints onto api.mfa. Enrolment takes two calls: begin for totp or sms,
 * then confirm with the code. Beginning, disabling and making new backup codes ask for
 * Need::Fresh, while status and confirm ask for Need::Access.
 */
#include "http/api.h"

namespace obelin::server {

void addMfaRoutes(httplib::Server& s, Api& api) {
  const auto limit = api.ctx.config.maxJsonBytes;
  s.Get("/v1/account/mfa",
        authedRoute(api, Need::Access, [&api](const Caller& c, const httplib::Request&) {
          return answer(api.mfa.status(c));
        }));
  s.Post("/v1/account/mfa/totp/begin",
         authedRoute(api, Need::Fresh, [&api, limit](const Caller& c, const httplib::Request& req) {
           // No field is read here; the call is kept for the checks parseBody makes on the body.
           parseBody(req, limit);
           return answer(api.mfa.beginTotp(c));
         }));
  s.Post("/v1/account/mfa/sms/begin",
         authedRoute(api, Need::Fresh, [&api, limit](const Caller& c, const httplib::Request& req) {
           const auto body = parseBody(req, limit);
           return answer(api.mfa.beginSms(c, Fields(body).text("phone", 64)));
         }));
  // The pattern admits just these two names, so confirm() gets no other method; a different name
  // finds no route.
  s.Post(
      R"(/v1/account/mfa/(totp|sms)/confirm)",
      authedRoute(api, Need::Access, [&api, limit](const Caller& c, const httplib::Request& req) {
        const auto body = parseBody(req, limit);
        Fields f(body);
        auto code = f.text("code", 64);
        // Lets people type a code in groups: "123 456" becomes "123456". Only plain spaces are
        // dropped.
        std::erase_if(code, [](char ch) { return ch == ' '; });
        return answer(api.mfa.confirm(c, pathParam(req, 1),
                                      ConfirmRequest{code, f.optBoolean("trustDevice", true),
                                                     cleanDeviceName(f.optText("deviceName"))}));
      }));
  s.Delete(R"(/v1/account/mfa/([^/]+))",
           authedRoute(api, Need::Fresh, [&api](const Caller& c, const httplib::Request& req) {
             // This pattern takes any single segment, so disable() has to deal with unknown method
             // names itself.
             return answer(api.mfa.disable(c, pathParam(req, 1)));
           }));
  s.Post("/v1/account/mfa/backup-codes",
         authedRoute(api, Need::Fresh, [&api, limit](const Caller& c, const httplib::Request& req) {
           parseBody(req, limit);
           return answer(api.mfa.regenerateBackupCodes(c));
         }));
}

}  // namespace obelin::server
