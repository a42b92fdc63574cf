/*
 * Drives account recovery and travel mode over HTTP, with a new TestServer for each test.
 * recoverySignIn runs the two-step SRP exchange with a caller-chosen secret, so one helper covers
 * recovery not set up, a wrong code, the right code and a spent one. The travel test instead
 * follows a vault and its item out of the listings and back, using the sync cursor and the movable
 * clock.
 */
#include <gtest/gtest.h>

#include "crypto/hashing.h"
#include "crypto/srp.h"
#include "srp_client.h"
#include "test_server.h"

namespace obelin::server::testing {
namespace {

// Signs in with the recovery code's SRP value; returns the finish answer.
Answer recoverySignIn(TestServer& server, const TestAccount& a, const Bytes& xr) {
  auto session = srpClientStart();
  auto start = server.call("POST", "/v1/auth/recovery/start",
                           Json{{"email", a.email}, {"A", base64url(session.A)}});
  // Without a 200 there is no B or salt to decode, so the start answer goes back as it is. That is
  // how callers see the 404.
  if (start.status != 200) return start;
  EXPECT_EQ(start.body["accountId"], a.id);
  const auto B = *fromBase64url(start.body["B"].get<std::string>());
  // The proof covers the account id and not the email, so a.id must be the id the server knows.
  auto proof =
      srpClientProof(session, xr, B, a.id, *fromBase64url(start.body["salt"].get<std::string>()));
  auto finish =
      server.call("POST", "/v1/auth/recovery/finish",
                  Json{{"challengeId", start.body["challengeId"]}, {"M1", base64url(proof.M1)}});
  if (finish.status == 200) {
    EXPECT_EQ(finish.body["M2"], base64url(proof.M2));
  }
  return finish;
}

TEST(Recovery, CodeResetsThePasswordOnceAndSignsOthersOut) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  EXPECT_EQ(server.call("GET", "/v1/account/recovery", std::nullopt, alice.token).body["enabled"],
            false);
  // Nothing is stored yet, so the random secret plays no part in this 404.
  EXPECT_EQ(recoverySignIn(server, alice, randomBytes(32)).status, 404);

  // The server is sent g^xr as the verifier, while xr itself stays here for the later sign-ins.
  const auto xr = randomBytes(32);
  const auto salt = newSalt();
  auto put = server.call(
      "PUT", "/v1/account/recovery",
      Json{{"srp",
            {{"group", "RFC5054-2048"}, {"salt", salt}, {"verifier", base64url(srp::powG(xr))}}},
           {"encBlob", b64("recovery blob")}},
      alice.token);
  ASSERT_EQ(put.status, 200) << put.raw;
  EXPECT_TRUE(put.body["createdAt"].is_string());
  EXPECT_EQ(server.call("GET", "/v1/account/recovery", std::nullopt, alice.token).body["enabled"],
            true);

  auto wrong = recoverySignIn(server, alice, randomBytes(32));
  EXPECT_EQ(wrong.status, 401);
  // This succeeds straight after a failed try, so one wrong code does not use up the stored
  // recovery.
  auto ok = recoverySignIn(server, alice, xr);
  ASSERT_EQ(ok.status, 200) << ok.raw;
  const std::string recoveryToken = ok.body["recoveryToken"];
  EXPECT_FALSE(ok.body.contains("accessToken"));

  // A recovery token opens only the recovery endpoints, and an access token never opens them.
  EXPECT_EQ(server.call("GET", "/v1/vaults", std::nullopt, recoveryToken).status, 401);
  EXPECT_EQ(server.call("GET", "/v1/recovery/account", std::nullopt, alice.token).status, 401);
  auto account = server.call("GET", "/v1/recovery/account", std::nullopt, recoveryToken);
  EXPECT_EQ(account.body["account"]["accountId"], alice.id);
  EXPECT_EQ(account.body["recovery"]["salt"], salt);
  EXPECT_EQ(account.body["recovery"]["encBlob"], b64("recovery blob"));

  const auto newX = randomBytes(32);
  const auto newSaltText = newSalt();
  // The reset replaces the KDF settings, keyset and verifier together, as passwordMaterial builds
  // them from newX.
  auto reset =
      server.call("POST", "/v1/recovery/reset", passwordMaterial(newX, newSaltText), recoveryToken);
  ASSERT_EQ(reset.status, 200) << reset.raw;
  EXPECT_EQ(server.call("GET", "/v1/vaults", std::nullopt, reset.body["accessToken"]).status, 200);
  // Access tokens issued before the reset stop working, and the 404 below shows that the recovery
  // code is gone too.
  EXPECT_EQ(server.call("GET", "/v1/vaults", std::nullopt, alice.token).status, 401);
  EXPECT_EQ(recoverySignIn(server, alice, xr).status, 404);
  // signIn computes its proof from alice.x, so the new value has to be in place first. alice.salt
  // can stay old because signIn uses the salt the server returns.
  alice.x = newX;
  EXPECT_EQ(server.signIn(alice).status, 200);
}

TEST(Travel, HiddenVaultsLeaveTheListAndComeBackWithTheirItems) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  const auto safeVault = newUuid();
  server.call("POST", "/v1/vaults",
              Json{{"id", safeVault}, {"encName", b64("Travel")}, {"encVaultKey", b64("w")}},
              alice.token);
  EXPECT_EQ(
      server.call("PUT", "/v1/vaults/" + safeVault + "/travel", Json{{"safe", true}}, alice.token)
          .body["travelSafe"],
      true);
  auto makeItem = [&](const std::string& vault) {
    const auto id = newUuid();
    server.call(
        "POST", "/v1/items",
        Json{{"id", id}, {"vaultId", vault}, {"encOverview", b64("o")}, {"encDetails", b64("d")}},
        alice.token);
    return id;
  };
  // One item goes into each vault. The account's first vault was not marked safe, so its item is
  // the one that must vanish.
  const auto hiddenItem = makeItem(alice.vaultId);
  makeItem(safeVault);

  EXPECT_EQ(server.call("PUT", "/v1/account/travel", Json{{"enabled", true}}, alice.token)
                .body["enabled"],
            true);
  auto vaults = server.call("GET", "/v1/vaults", std::nullopt, alice.token);
  ASSERT_EQ(vaults.body["vaults"].size(), 1u);
  EXPECT_EQ(vaults.body["vaults"][0]["id"], safeVault);
  auto feed = server.call("GET", "/v1/items?since=0", std::nullopt, alice.token);
  ASSERT_EQ(feed.body["items"].size(), 1u);
  // Taken while the first vault is hidden, and after hiddenItem was written. Getting that item
  // from this cursor later means the server has to place it after the cursor again.
  const auto cursor = feed.body["nextCursor"].get<std::int64_t>();

  // Switching off needs a password typed just now.
  server.advanceClock(11 * 60 * 1000);
  // The clock has moved 11 minutes (660000 ms) since alice.token was issued. The answer is 403 and
  // not 401: the token is known but too old for this change.
  EXPECT_EQ(server.call("PUT", "/v1/account/travel", Json{{"enabled", false}}, alice.token).status,
            403);
  auto fresh = server.freshToken(alice);
  EXPECT_EQ(
      server.call("PUT", "/v1/account/travel", Json{{"enabled", false}}, fresh).body["enabled"],
      false);
  EXPECT_EQ(server.call("GET", "/v1/vaults", std::nullopt, fresh).body["vaults"].size(), 2u);
  auto back = server.call("GET", "/v1/items?since=" + std::to_string(cursor), std::nullopt, fresh);
  // The safe vault's item was already delivered before the cursor, so one item is expected here
  // and not two.
  ASSERT_EQ(back.body["items"].size(), 1u);
  EXPECT_EQ(back.body["items"][0]["id"], hiddenItem);
}

}  // namespace
}  // namespace obelin::server::testing
