/*
 * Runs the second sign-in step through requests to a TestServer: setting up an authenticator app
 * or text messages, answering the demand, and revoking trust and sessions. Once a factor is on, a
 * password sign-in yields an mfaToken and a list of methods instead of an access token, and the
 * verify endpoint trades that token and a code for access. Authenticator codes are computed from
 * the server's clock, so they keep matching after a test moves it. The last test checks the code
 * generator alone against published values.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "crypto/hashing.h"
#include "crypto/totp.h"
#include "test_server.h"

namespace obelin::server::testing {
namespace {

// Takes the time from the server, in seconds, and turns it into a step number; steps then shifts
// it, so -1 gives the previous code and 1 the next. The secret must be valid base32, because the
// decoded result is used without a check.
std::string totpNow(const TestServer& server, const std::string& secret, int steps = 0) {
  const auto now = server.now() / 1000;
  return totp::code(*totp::fromBase32(secret), totp::stepAt(now) + steps);
}

// Turns on an authenticator app for the account and returns its secret and backup codes.
std::pair<std::string, Json> enableTotp(TestServer& server, const TestAccount& a) {
  // The setup endpoints refuse a session that is too old, so this signs in anew instead of using
  // the token the account came with.
  auto fresh = server.freshToken(a);
  auto begin = server.call("POST", "/v1/account/mfa/totp/begin", Json::object(), fresh);
  EXPECT_EQ(begin.status, 200) << begin.raw;
  const std::string secret = begin.body["secret"];
  EXPECT_NE(begin.body["uri"].get<std::string>().find("secret=" + secret), std::string::npos);
  // Seven characters with a letter can't equal a six-digit code, whereas "000000" could be right
  // by chance. The failed try doesn't end the setup, since the confirmation below still works.
  auto wrong =
      server.call("POST", "/v1/account/mfa/totp/confirm", Json{{"code", "000000x"}}, fresh);
  EXPECT_EQ(wrong.status, 400);
  EXPECT_NE(wrong.body["error"].get<std::string>().find("code"), std::string::npos);
  // Confirms with the previous step's code, which leaves the current and next ones unused for the
  // sign-in that follows. Trust is declined so that setup adds no trusted device to the count a
  // later test checks.
  auto ok = server.call("POST", "/v1/account/mfa/totp/confirm",
                        Json{{"code", totpNow(server, secret, -1)}, {"trustDevice", false}}, fresh);
  EXPECT_EQ(ok.status, 200) << ok.raw;
  EXPECT_EQ(ok.body["totp"], true);
  EXPECT_EQ(ok.body["backupCodes"].size(), 10u);
  return {secret, ok.body["backupCodes"]};
}

TEST(SecondFactor, TotpDemandCarriesM2AndCodesWorkOnce) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  auto [secret, backup] = enableTotp(server, alice);

  auto demand = server.signIn(alice);  // signIn checks M2 on every 200
  ASSERT_EQ(demand.status, 200);
  EXPECT_EQ(demand.body["mfaRequired"], true);
  // The password alone must not give access.
  EXPECT_FALSE(demand.body.contains("accessToken"));
  EXPECT_EQ(demand.body["methods"], Json::array({"totp", "backup"}));
  const std::string mfaToken = demand.body["mfaToken"];

  auto wrong = server.call("POST", "/v1/auth/mfa/verify",
                           Json{{"mfaToken", mfaToken}, {"method", "totp"}, {"code", "123456"}});
  // A wrong code doesn't use up the mfaToken: the next request succeeds with the same one.
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body["error"], "That code didn't work. Check it and try again.");
  // Uses the code one step ahead, which the server accepts as clock drift. It is also a later step
  // than the one spent during setup.
  auto ok = server.call("POST", "/v1/auth/mfa/verify",
                        Json{{"mfaToken", mfaToken},
                             {"method", "totp"},
                             {"code", totpNow(server, secret, 1)},
                             {"trustDevice", true},
                             {"deviceName", "Phone"}});
  ASSERT_EQ(ok.status, 200) << ok.raw;
  EXPECT_TRUE(ok.body["accessToken"].is_string());
  const std::string deviceToken = ok.body["deviceToken"];

  // The used token is gone and says to start again.
  auto reused = server.call(
      "POST", "/v1/auth/mfa/verify",
      Json{{"mfaToken", mfaToken}, {"method", "totp"}, {"code", totpNow(server, secret)}});
  // restart tells the client that another code won't help and that it has to begin again with the
  // password.
  EXPECT_EQ(reused.status, 401);
  EXPECT_EQ(reused.body["restart"], true);

  // The same authenticator step can't be replayed in another sign-in.
  auto second = server.signIn(alice);
  // This sign-in has a new mfaToken, so the refusal is due to the code's step, already spent in
  // the first sign-in.
  auto replay = server.call("POST", "/v1/auth/mfa/verify",
                            Json{{"mfaToken", second.body["mfaToken"]},
                                 {"method", "totp"},
                                 {"code", totpNow(server, secret, 1)}});
  EXPECT_EQ(replay.status, 401);

  // A backup code works once.
  const std::string code = backup[0];
  auto third = server.signIn(alice);
  EXPECT_EQ(
      server
          .call("POST", "/v1/auth/mfa/verify",
                Json{{"mfaToken", third.body["mfaToken"]}, {"method", "backup"}, {"code", code}})
          .status,
      200);
  // Needs another sign-in, because the successful check used up the third mfaToken. What fails
  // here is the backup code itself.
  auto fourth = server.signIn(alice);
  EXPECT_EQ(
      server
          .call("POST", "/v1/auth/mfa/verify",
                Json{{"mfaToken", fourth.body["mfaToken"]}, {"method", "backup"}, {"code", code}})
          .status,
      401);

  // A trusted device skips the demand, until it has been idle for 30 days.
  auto trusted = server.signIn(alice, {{"deviceToken", deviceToken}});
  EXPECT_TRUE(trusted.body["accessToken"].is_string());
  // The LL matters: 31 days are 2,678,400,000 ms, more than a 32-bit int can hold.
  server.advanceClock(31LL * 24 * 3600 * 1000);
  auto stale = server.signIn(alice, {{"deviceToken", deviceToken}});
  EXPECT_EQ(stale.body["mfaRequired"], true);
}

TEST(SecondFactor, TooManyWrongCodesEndTheSignIn) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  enableTotp(server, alice);
  auto demand = server.signIn(alice);
  int status = 0;
  // Only the last status is kept, so the test asks that the limit has been reached by the sixth
  // try and doesn't fix which try reaches it.
  for (int i = 0; i < 6; ++i) {
    status = server
                 .call("POST", "/v1/auth/mfa/verify",
                       Json{{"mfaToken", demand.body["mfaToken"]},
                            {"method", "backup"},
                            {"code", "AAAAA-AAAAA"}})
                 .status;
  }
  EXPECT_EQ(status, 429);
}

TEST(SecondFactor, TextMessagesThroughTheTestSender) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  auto fresh = server.freshToken(alice);
  EXPECT_EQ(server.call("POST", "/v1/account/mfa/sms/begin", Json{{"phone", "555"}}, fresh).status,
            400);
  auto begin =
      server.call("POST", "/v1/account/mfa/sms/begin", Json{{"phone", "+1 555 010 9999"}}, fresh);
  ASSERT_EQ(begin.status, 200) << begin.raw;
  auto sent = server.sms().sent();
  // One message in all shows that the refused number "555" caused none to be sent.
  ASSERT_EQ(sent.size(), 1u);
  // The number is stored and used without the spaces it was typed with.
  EXPECT_EQ(sent[0].first, "+15550109999");
  // Takes the last six characters as the code, so the text message has to end with it.
  const auto setupCode = sent[0].second.substr(sent[0].second.size() - 6);
  auto confirmed =
      server.call("POST", "/v1/account/mfa/sms/confirm", Json{{"code", setupCode}}, fresh);
  ASSERT_EQ(confirmed.status, 200) << confirmed.raw;
  EXPECT_EQ(confirmed.body["sms"], true);
  EXPECT_EQ(confirmed.body["smsAvailable"], true);
  // No trustDevice was sent, yet a device token comes back: confirming trusts the device unless
  // told otherwise. The sign-in below doesn't pass that token, which is why it still meets the
  // demand.
  EXPECT_TRUE(confirmed.body["deviceToken"].is_string());

  auto demand = server.signIn(alice);
  EXPECT_EQ(demand.body["methods"], Json::array({"sms", "backup"}));
  // The text is requested with the mfaToken, as there is no access token yet. The same mfaToken
  // then goes with the code to verify.
  auto text = server.call("POST", "/v1/auth/mfa/sms", Json{{"mfaToken", demand.body["mfaToken"]}});
  ASSERT_EQ(text.status, 200) << text.raw;
  // Four bullets and the last two digits: enough to recognise +15550109999 without showing it.
  EXPECT_EQ(text.body["phoneHint"], "\u2022\u2022\u2022\u2022 99");
  const auto message = server.sms().sent().back().second;
  auto ok = server.call("POST", "/v1/auth/mfa/verify",
                        Json{{"mfaToken", demand.body["mfaToken"]},
                             {"method", "sms"},
                             {"code", message.substr(message.size() - 6)}});
  EXPECT_EQ(ok.status, 200);

  auto expired = server.call("POST", "/v1/auth/mfa/sms", Json{{"mfaToken", "unknown"}});
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.body["restart"], true);
}

TEST(SecondFactor, SetupExpiresAndDisablingForgetsTrust) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  auto fresh = server.freshToken(alice);
  auto begin = server.call("POST", "/v1/account/mfa/totp/begin", Json::object(), fresh);
  server.advanceClock(11 * 60 * 1000);
  // The code is computed after the clock has moved, so it is current. The 403 is about the age of
  // the setup, while a wrong code gives 400.
  auto late = server.call("POST", "/v1/account/mfa/totp/confirm",
                          Json{{"code", totpNow(server, begin.body["secret"])}}, fresh);
  EXPECT_EQ(late.status, 403);
  EXPECT_EQ(late.body["error"], "That took too long. Start again.");
  // Fresh-only endpoints refuse an old session.
  EXPECT_EQ(server.call("POST", "/v1/account/mfa/totp/begin", Json::object(), fresh).status, 403);

  // Starts a new setup with its own new session. The expired one doesn't stand in the way.
  auto [secret, codes] = enableTotp(server, alice);
  auto demand = server.signIn(alice);
  auto verified = server.call("POST", "/v1/auth/mfa/verify",
                              Json{{"mfaToken", demand.body["mfaToken"]},
                                   {"method", "backup"},
                                   {"code", codes[0]},
                                   {"trustDevice", true}});
  const std::string token = verified.body["accessToken"];
  auto status = server.call("GET", "/v1/account/mfa", std::nullopt, token);
  EXPECT_EQ(status.body["enabled"], true);
  // Ten codes were issued and one was spent on this sign-in, which leaves 9.
  EXPECT_EQ(status.body["backupCodesLeft"], 9);
  EXPECT_EQ(status.body["trustedDevices"], 1);
  auto renewed = server.call("POST", "/v1/account/mfa/backup-codes", Json::object(), token);
  // Renewing gives a full set of ten, not just a replacement for the one used.
  EXPECT_EQ(renewed.body["backupCodes"].size(), 10u);
  EXPECT_NE(renewed.body["backupCodes"][0], codes[0]);

  // The app was the only method, so turning it off also clears the backup codes and trusted
  // devices, and the password is enough again.
  auto off = server.call("DELETE", "/v1/account/mfa/totp", std::nullopt, token);
  EXPECT_EQ(off.body["enabled"], false);
  EXPECT_EQ(off.body["backupCodesLeft"], 0);
  EXPECT_EQ(off.body["trustedDevices"], 0);
  EXPECT_TRUE(server.signIn(alice).body["accessToken"].is_string());
}

TEST(SecondFactor, DevicesListAndSignOut) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  auto laptop = server.freshToken(alice);
  auto phone = server.freshToken(alice);
  auto devices = server.call("GET", "/v1/account/devices", std::nullopt, laptop);
  // Three sessions: the one createAccount opened, then the laptop and the phone.
  ASSERT_EQ(devices.body["sessions"].size(), 3u);
  std::string phoneId;
  for (const auto& s : devices.body["sessions"]) {
    EXPECT_FALSE(s.contains("token"));
    if (s["current"] == true) {
      EXPECT_NE(s["id"], "");
    }
  }
  // Revoke the newest session (the phone).
  phoneId = devices.body["sessions"][2]["id"];
  EXPECT_EQ(server.call("DELETE", "/v1/account/devices/" + phoneId, std::nullopt, laptop).status,
            200);
  // Ending a session takes effect at once on an access token already handed out.
  EXPECT_EQ(server.call("GET", "/v1/vaults", std::nullopt, phone).status, 401);
  EXPECT_EQ(server.call("DELETE", "/v1/account/devices/" + newUuid(), std::nullopt, laptop).status,
            404);

  auto others = server.call("POST", "/v1/account/devices/sign-out-others", Json::object(), laptop);
  // The phone is gone already, so only the session from createAccount is left to end. The caller's
  // own is kept.
  EXPECT_EQ(others.body["sessionsEnded"], 1);
  EXPECT_EQ(server.call("GET", "/v1/vaults", std::nullopt, alice.token).status, 401);
  EXPECT_EQ(server.call("GET", "/v1/vaults", std::nullopt, laptop).status, 200);
}

TEST(SecondFactor, TotpMatchesRfc6238) {
  // RFC 6238 appendix B, SHA-1 seed, truncated to the 6 digits authenticator apps show.
  const Bytes seed = toBytes("12345678901234567890");
  // Integer division gives the step: 59 / 30 = 1, and 1111111109 / 30 = 37037036. Both times are
  // the last second of their step, so rounding up would give other codes.
  EXPECT_EQ(totp::code(seed, 59 / 30, 8), "94287082");
  // Codes are strings so that a leading zero survives.
  EXPECT_EQ(totp::code(seed, 1111111109 / 30, 8), "07081804");
  EXPECT_EQ(totp::code(seed, 20000000000 / 30, 8), "65353130");
  // Six digits are the default and are the last six of the eight: 94287082 becomes 287082.
  EXPECT_EQ(totp::code(seed, 59 / 30), "287082");
}

}  // namespace
}  // namespace obelin::server::testing
