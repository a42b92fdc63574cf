/*
 * Runs the account routes over HTTP from creation to deletion, along with the refusals a client
 * must be able to tell apart. Each test starts its own TestServer and creates its own account, so
 * counters, sessions and clock changes do not carry over. The SRP helpers play the client: one
 * makes the public value A, the server answers with B and a challenge id, and the proof M1 is then
 * computed from the account's secret x. Tests that depend on time move the server's clock instead
 * of waiting.
 */
#include <gtest/gtest.h>

#include "crypto/hashing.h"
#include "srp_client.h"
#include "test_server.h"

namespace obelin::server::testing {
namespace {

// Creates an account, signs in with it, and reads the account back through the new session to
// check that the stored values are the ones the client sent.
TEST(Account, CreateThenSignInWithServerProof) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  ASSERT_FALSE(alice.token.empty());

  // The same address with capitals and a trailing space must count as taken. Without that, one
  // mailbox could hold two accounts, and which one a sign-in reached would depend on how the
  // address was typed.
  auto again = server.createAccount("Alice@Example.com ", 409);
  EXPECT_TRUE(again.token.empty());

  auto r = server.signIn(alice, {{"deviceName", "Laptop"}});
  ASSERT_EQ(r.status, 200) << r.raw;
  EXPECT_TRUE(r.body["accessToken"].is_string());

  auto me = server.call("GET", "/v1/account", std::nullopt, r.body["accessToken"]);
  ASSERT_EQ(me.status, 200);
  EXPECT_EQ(me.body["accountId"], alice.id);
  EXPECT_EQ(me.body["email"], "alice@example.com");
  EXPECT_EQ(me.body["kdf"]["salt"], alice.salt);
  EXPECT_EQ(me.body["secretKeyVersion"], "BR");
  EXPECT_EQ(me.body["publicKey"], alice.publicKey);
  EXPECT_TRUE(me.body["encKeyset"].is_string());
}

// Checks each way a sign-in can fail, from an unknown address to a manipulated public value.
TEST(Account, SignInRefusals) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");

  auto unknown = server.signIn(TestAccount{.email = "nobody@example.com"});
  EXPECT_EQ(unknown.status, 404);
  EXPECT_EQ(unknown.body["error"], "No account with that email on this server");

  // The random 32 bytes stand in for x, the value derived on the client. The server sees only a
  // proof that does not match, so its message has to name both the password and the Secret Key.
  auto wrong = server.signIn(alice, Json::object(), randomBytes(32));
  EXPECT_EQ(wrong.status, 401);
  EXPECT_EQ(wrong.body["error"], "Wrong master password or Secret Key");
  EXPECT_FALSE(wrong.body.contains("accessToken"));

  // A challenge answers one proof only.
  auto session = srpClientStart();
  auto start = server.call("POST", "/v1/auth/srp/start",
                           Json{{"email", alice.email}, {"A", base64url(session.A)}});
  const auto B = *fromBase64url(start.body["B"].get<std::string>());
  auto proof = srpClientProof(session, alice.x, B, alice.id, *fromBase64url(alice.salt));
  Json finish = {{"challengeId", start.body["challengeId"]}, {"M1", base64url(proof.M1)}};
  EXPECT_EQ(server.call("POST", "/v1/auth/srp/finish", finish).status, 200);
  // The same correct proof is sent twice. The first use consumes the challenge, so a recorded
  // request cannot be replayed for another session.
  EXPECT_EQ(server.call("POST", "/v1/auth/srp/finish", finish).status, 401);

  // Challenges expire.
  auto late = srpClientStart();
  auto lateStart = server.call("POST", "/v1/auth/srp/start",
                               Json{{"email", alice.email}, {"A", base64url(late.A)}});
  auto lateProof =
      srpClientProof(late, alice.x, *fromBase64url(lateStart.body["B"].get<std::string>()),
                     alice.id, *fromBase64url(alice.salt));
  // The proof is correct and was computed in time, so the three minutes that pass here are the
  // only reason for the refusal.
  server.advanceClock(3 * 60 * 1000);
  auto expired = server.call(
      "POST", "/v1/auth/srp/finish",
      Json{{"challengeId", lateStart.body["challengeId"]}, {"M1", base64url(lateProof.M1)}});
  EXPECT_EQ(expired.status, 401);
  EXPECT_EQ(expired.body["error"], "This sign-in expired. Start again.");

  // A zero A would let anyone pass.
  auto zero = server.call("POST", "/v1/auth/srp/start",
                          Json{{"email", alice.email}, {"A", base64url(Bytes(256, 0))}});
  // The server computes its SRP secret as a power of a product that contains A. With A at zero the
  // result is zero whatever the password, so a client could compute the session key without
  // knowing it.
  EXPECT_EQ(zero.status, 400);
}

// The starts alone are counted, since no proof is ever sent. The clock stands still, so of 15
// starts the first 10 pass and the remaining 5 get 429.
TEST(Account, SignInStartsAreRateLimited) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  int limited = 0;
  for (int i = 0; i < 15; ++i) {
    auto r = server.call("POST", "/v1/auth/srp/start",
                         Json{{"email", alice.email}, {"A", base64url(srpClientStart().A)}});
    if (r.status == 429) {
      ++limited;
      EXPECT_EQ(r.body["error"], "Too many attempts. Try again in a few minutes.");
    }
  }
  EXPECT_EQ(limited, 5);
}

// Follows sessions through logout, a password change and deletion. The order matters: each step
// relies on the password and the tokens the step before it left valid.
TEST(Account, LogoutPasswordChangeAndDeletion) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  auto other = server.freshToken(alice);

  EXPECT_EQ(server.call("POST", "/v1/auth/logout", Json::object(), other).status, 200);
  EXPECT_EQ(server.call("GET", "/v1/account", std::nullopt, other).status, 401);

  // Two sessions are opened so that the password change can be seen to end the other one, laptop,
  // while the one that made the change goes on working.
  auto laptop = server.freshToken(alice);
  auto fresh = server.freshToken(alice);
  const auto newX = randomBytes(32);
  const auto newSaltText = newSalt();
  auto changed =
      server.call("POST", "/v1/account/password", passwordMaterial(newX, newSaltText), fresh);
  ASSERT_EQ(changed.status, 200) << changed.raw;
  EXPECT_EQ(server.call("GET", "/v1/vaults", std::nullopt, laptop).status, 401);
  EXPECT_EQ(server.call("GET", "/v1/vaults", std::nullopt, fresh).status, 200);
  EXPECT_EQ(server.signIn(alice).status, 401);
  // The proof is computed from x and the salt together, so both must be replaced before the helper
  // can sign in again.
  alice.x = newX;
  alice.salt = newSaltText;
  ASSERT_EQ(server.signIn(alice).status, 200);

  // Deleting needs a password typed just now.
  server.advanceClock(11 * 60 * 1000);
  // After eleven minutes the answer is 403 and not 401: the session is still known, but its
  // password entry is too old for a deletion. A new sign-in is enough to pass.
  EXPECT_EQ(server.call("DELETE", "/v1/account", std::nullopt, fresh).status, 403);
  auto now = server.freshToken(alice);
  EXPECT_EQ(server.call("DELETE", "/v1/account", std::nullopt, now).status, 200);
  EXPECT_EQ(server.signIn(alice).status, 404);
}

// The account helper already records an acceptance at creation, so the first read finds one.
// Accepting any version other than the current one is tested with an older one and must give 400.
TEST(Account, TermsRecord) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  auto terms = server.call("GET", "/v1/account/terms", std::nullopt, alice.token);
  EXPECT_EQ(terms.body["acceptance"]["version"], "2026-10-07");
  EXPECT_EQ(server
                .call("POST", "/v1/account/terms",
                      Json{{"accepted", true}, {"version", "2020-01-01"}}, alice.token)
                .status,
            400);
  auto accepted = server.call("POST", "/v1/account/terms",
                              Json{{"accepted", true}, {"version", "2026-10-07"}}, alice.token);
  EXPECT_EQ(accepted.body["acceptance"]["version"], "2026-10-07");
}

TEST(Account, BadInputIsRefusedWithAClearError) {
  // The JSON limit is lowered to 4096 bytes so that a padding of 5000 characters is enough to
  // reach 413.
  TestServer server({.maxJsonBytes = 4096});
  auto alice = server.createAccount("alice@example.com");
  struct Case {
    const char* method;
    std::string path;
    std::string body;
    int status;
  };
  // The rows also fix the order of the checks. A body of the wrong shape gets 400 even when the
  // UUID in the path belongs to nothing, and only a well-formed body gets as far as 404. The long
  // numbers test overflow: 18446744073709551615 is 2^64 - 1 and does not fit a signed 64-bit
  // version, so it must be refused rather than wrap to -1.
  const std::vector<Case> cases = {
      {"POST", "/v1/account", "{not json", 400},
      {"POST", "/v1/account", "[1,2]", 400},
      {"POST", "/v1/account", R"({"account": "alice"})", 400},
      {"POST", "/v1/auth/srp/start", R"({"email": 7, "A": "AA"})", 400},
      {"POST", "/v1/auth/srp/start", R"({"email": "a@b.co", "A": "%%%"})", 400},
      {"POST", "/v1/items", R"({"id": "x", "vaultId": "y"})", 400},
      {"POST", "/v1/items", "{\"pad\": \"" + std::string(5000, 'a') + "\"}", 413},
      {"PUT", "/v1/items/not-a-uuid", R"({"expectedVersion": 1})", 404},
      {"PUT", "/v1/items/" + newUuid(),
       R"({"expectedVersion": "1", "encOverview": "AA", "encDetails": "AA"})", 400},
      {"PUT", "/v1/items/" + newUuid(),
       R"({"expectedVersion": 1, "encOverview": "AA", "encDetails": "AA"})", 404},
      {"GET", "/v1/items?since=-4", "", 400},
      {"GET", "/v1/items?since=abc", "", 400},
      {"GET", "/v1/items?since=99999999999999999999", "", 400},
      {"DELETE", "/v1/items/" + newUuid(), R"({"expectedVersion": 18446744073709551615})", 400},
      {"PATCH", "/v1/vaults/" + newUuid(), R"({"encName": "AA"})", 404},
      {"DELETE", "/v1/files/" + newUuid(), "", 404},
      {"GET", "/v1/nowhere", "", 404},
  };
  for (const auto& c : cases) {
    auto r = server.raw(c.method, c.path, c.body, "application/json", alice.token);
    EXPECT_EQ(r.status, c.status) << c.method << " " << c.path << " " << r.raw;
    // Each refusal must carry a readable "error" text, including those sent before a handler has
    // parsed anything.
    EXPECT_TRUE(r.body["error"].is_string() && !r.body["error"].get<std::string>().empty())
        << c.method << " " << c.path;
  }
}

TEST(Account, CorsAnswersOnlyAllowedOrigins) {
  TestServer server;
  auto ok = server.call("OPTIONS", "/v1/vaults", std::nullopt, {}, {{"Origin", "obelin://app"}});
  EXPECT_EQ(ok.status, 204);
  // A 204 has no body, so for these preflight calls raw holds the origin that was allowed. It must
  // name that one origin, and it stays empty for a refused one.
  EXPECT_EQ(ok.raw, "obelin://app");
  auto evil =
      server.call("OPTIONS", "/v1/vaults", std::nullopt, {}, {{"Origin", "https://evil.example"}});
  EXPECT_EQ(evil.status, 403);
  EXPECT_EQ(evil.raw, "");
}

TEST(Account, GoogleSignInIsNotOffered) {
  TestServer server;
  auto config = server.call("GET", "/v1/auth/google/config");
  EXPECT_EQ(config.body["enabled"], false);
  auto start = server.call("POST", "/v1/auth/google/desktop/start", Json{{"challenge", "x"}});
  EXPECT_EQ(start.status, 404);
  EXPECT_EQ(start.body["error"], "Google sign-in isn't enabled on this server");
}

}  // namespace
}  // namespace obelin::server::testing
