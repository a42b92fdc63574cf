// Access faults found by probing the server as an attacker would: what travel safety hides,
// who may delete a shared vault, and whether guessing a password can lock its owner out.
#include <gtest/gtest.h>

#include "crypto/hashing.h"
#include "srp_client.h"
#include "test_server.h"

namespace obelin::server::testing {
namespace {

// Builds the JSON body for a new item with a fresh UUID on each call, so two items never clash
// over their id. A caller that needs the id afterwards must keep the returned object, since a
// second call gives another id.
Json newItem(const std::string& vaultId) {
  return Json{
      {"id", newUuid()}, {"vaultId", vaultId}, {"encOverview", b64("o")}, {"encDetails", b64("d")}};
}

// Puts an item, a file and a share into one vault, turns travel mode on, and then calls routes
// that name them. The vault is not marked safe for travel, so the mode hides it. Each probe must
// answer 404 rather than 403, because a 403 would tell whoever holds the traveller's session that
// the vault is there.
TEST(AccessAbuse, ATravelHiddenVaultDoesNotExistForItsTraveller) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  const auto item = newItem(alice.vaultId);
  ASSERT_EQ(server.call("POST", "/v1/items", item, alice.token).status, 201);
  const auto itemId = item["id"].get<std::string>();
  const auto fileId = newUuid();
  httplib::Client client("127.0.0.1", server.port());
  // The file goes up as raw bytes, not JSON, so this request uses httplib directly. The sha256
  // parameter is the hex digest of the same six bytes sent as the body, "sealed".
  const auto upload = client.Put(
      "/v1/files/" + fileId + "?vaultId=" + alice.vaultId + "&itemId=" + itemId +
          "&sha256=" + hex(sha256(std::string_view("sealed"))),
      {{"Authorization", "Bearer " + alice.token}}, "sealed", "application/octet-stream");
  ASSERT_TRUE(upload);
  ASSERT_EQ(upload->status, 201) << upload->body;
  const auto share = server.call("POST", "/v1/shares",
                                 Json{{"id", newUuid()},
                                      {"vaultId", alice.vaultId},
                                      {"itemId", itemId},
                                      {"ciphertext", b64("c")},
                                      {"expiresIn", 3600}},
                                 alice.token);
  ASSERT_EQ(share.status, 201) << share.raw;

  ASSERT_EQ(server.call("PUT", "/v1/account/travel", Json{{"enabled", true}}, alice.token).status,
            200);
  const auto vault = "/v1/vaults/" + alice.vaultId;
  struct Probe {
    std::string method;
    std::string path;
    std::optional<Json> body;
  };
  // The probes are requests that would otherwise be well formed: expectedVersion 1 is the item's
  // real version, and the new item has an unused id. That way a 404 can only come from the hidden
  // vault, not from a version conflict or a duplicate. The first probe matters most, since marking
  // the vault safe would bring it back without the password.
  const std::vector<Probe> probes = {
      {"PUT", vault + "/travel", Json{{"safe", true}}},
      {"GET", vault + "/members", std::nullopt},
      {"GET", vault + "/rotation", std::nullopt},
      {"PATCH", vault, Json{{"encName", b64("renamed")}}},
      {"DELETE", vault, std::nullopt},
      {"PUT", "/v1/items/" + itemId,
       Json{{"expectedVersion", 1}, {"encOverview", b64("o2")}, {"encDetails", b64("d2")}}},
      {"DELETE", "/v1/items/" + itemId, Json{{"expectedVersion", 1}}},
      {"POST", "/v1/items", newItem(alice.vaultId)},
      {"GET", "/v1/files/" + fileId, std::nullopt},
      {"DELETE", "/v1/shares/" + share.body["id"].get<std::string>(), std::nullopt},
  };
  for (const auto& p : probes) {
    EXPECT_EQ(server.call(p.method, p.path, p.body, alice.token).status, 404)
        << p.method << " " << p.path;
  }
  // Lists have no single thing to refuse, so hiding shows up there as an empty list instead of a
  // 404.
  EXPECT_TRUE(server.call("GET", "/v1/shares", std::nullopt, alice.token).body["shares"].empty());
  EXPECT_TRUE(server.call("GET", "/v1/vaults", std::nullopt, alice.token).body["vaults"].empty());
  EXPECT_TRUE(
      server.call("GET", "/v1/items?since=0", std::nullopt, alice.token).body["items"].empty());

  // Only the password brings it back, and then all of it.
  auto fresh = server.freshToken(alice);
  ASSERT_EQ(server.call("PUT", "/v1/account/travel", Json{{"enabled", false}}, fresh).status, 200);
  EXPECT_EQ(server.call("GET", "/v1/vaults", std::nullopt, fresh).body["vaults"].size(), 1u);
  EXPECT_EQ(server.call("GET", "/v1/shares", std::nullopt, fresh).body["shares"].size(), 1u);
  EXPECT_EQ(server.call("GET", vault + "/members", std::nullopt, fresh).status, 200);
  EXPECT_EQ(server.call("GET", "/v1/files/" + fileId, std::nullopt, fresh).status, 200);
  auto feed = server.call("GET", "/v1/items?since=0", std::nullopt, fresh);
  ASSERT_EQ(feed.body["items"].size(), 1u);
  // The probes tried to update and delete this item. Version 1 in a feed of one item shows that
  // they changed nothing, and that the 404 was not sent after the work had been done.
  EXPECT_EQ(feed.body["items"][0]["version"], 1) << "no write got through while hidden";
}

// `from` invites `to` into `from`'s own vault with `role`; the answer as the server gave it.
Answer sendInvite(TestServer& server, const TestAccount& from, const TestAccount& to,
                  const std::string& role) {
  return server.call("POST", "/v1/vaults/" + from.vaultId + "/invites",
                     Json{{"recipientAccountId", to.id},
                          {"email", to.email},
                          {"role", role},
                          {"sealedKey", b64("key for " + to.email)},
                          {"sealedName", b64("name for " + to.email)},
                          {"proof", b64("proof")}},
                     from.token);
}

// Invitations name their vault: while it is hidden by travel safety they do not exist for the
// traveller either, as inviter or as recipient.
TEST(AccessAbuse, InvitationsToATravelHiddenVaultDoNotExist) {
  // Travel mode is set per account, so the test turns it on for the inviter and the recipient in
  // turn and checks each side's routes.
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  auto bob = server.createAccount("bob@example.com");
  auto invite = sendInvite(server, alice, bob, "editor");
  ASSERT_EQ(invite.status, 201) << invite.raw;
  const auto path = "/v1/invites/" + invite.body["id"].get<std::string>();

  ASSERT_EQ(server.call("PUT", "/v1/account/travel", Json{{"enabled", true}}, alice.token).status,
            200);
  // Alice may normally withdraw her own invitation. This refused attempt must also leave it in
  // place, because the later checks on Bob's side still expect to find it.
  EXPECT_EQ(server.call("DELETE", path, std::nullopt, alice.token).status, 404);
  ASSERT_EQ(server.call("PUT", "/v1/account/travel", Json{{"enabled", true}}, bob.token).status,
            200);
  EXPECT_TRUE(server.call("GET", "/v1/invites", std::nullopt, bob.token).body["invites"].empty());
  EXPECT_EQ(
      server.call("POST", path + "/accept", Json{{"encVaultKey", b64("bob's wrap")}}, bob.token)
          .status,
      404);
  EXPECT_EQ(server.call("DELETE", path, std::nullopt, bob.token).status, 404);

  // Only Bob turns the mode off here, and Alice is still travelling. That the invitation is listed
  // and can be accepted shows that her hidden vault stays visible to others.
  auto fresh = server.freshToken(bob);
  ASSERT_EQ(server.call("PUT", "/v1/account/travel", Json{{"enabled", false}}, fresh).status, 200);
  EXPECT_EQ(server.call("GET", "/v1/invites", std::nullopt, fresh).body["invites"].size(), 1u)
      << "the invitation was kept, only hidden";
  EXPECT_EQ(
      server.call("POST", path + "/accept", Json{{"encVaultKey", b64("bob's wrap")}}, fresh).status,
      200);
}

// Bob joins as a manager, the role closest to the owner's, and is still refused. The answer is 403
// and not 404 because a member already knows that the vault exists.
TEST(AccessAbuse, OnlyTheOwnerDeletesASharedVault) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  auto bob = server.createAccount("bob@example.com");
  auto invite = sendInvite(server, alice, bob, "manager");
  ASSERT_EQ(invite.status, 201) << invite.raw;
  ASSERT_EQ(server
                .call("POST", "/v1/invites/" + invite.body["id"].get<std::string>() + "/accept",
                      Json{{"encVaultKey", b64("bob's wrap")}}, bob.token)
                .status,
            200);

  const auto vault = "/v1/vaults/" + alice.vaultId;
  auto refused = server.call("DELETE", vault, std::nullopt, bob.token);
  EXPECT_EQ(refused.status, 403);
  EXPECT_EQ(refused.body["error"], "Only the vault's owner can delete it");
  // Reads the vault as its owner to prove that the refused delete left it there.
  EXPECT_EQ(server.call("GET", vault + "/members", std::nullopt, alice.token).status, 200);
  // A co-manager leaves instead; the owner deletes.
  EXPECT_EQ(server.call("DELETE", vault + "/members/" + bob.id, std::nullopt, bob.token).status,
            200);
  EXPECT_EQ(server.call("DELETE", vault, std::nullopt, alice.token).status, 200);
}

// One SRP attempt through the trusted proxy on behalf of `address`; `x` right or wrong.
int attempt(TestServer& server, const TestAccount& a, const Bytes& x, const std::string& address,
            bool recovery = false) {
  // The header imitates a chain in which the client wrote the first entry and the proxy appended
  // the last. Every attempt carries the same first entry, so a server that counted by it would put
  // owner and guesser in one bucket, and the owner's sign-in below would fail.
  const httplib::Headers from{{"X-Forwarded-For", "192.0.2.1, " + address}};
  const std::string base = recovery ? "/v1/auth/recovery/" : "/v1/auth/srp/";
  auto session = srpClientStart();
  auto start = server.call("POST", base + "start",
                           Json{{"email", a.email}, {"A", base64url(session.A)}}, {}, from);
  // A throttled or refused start ends the attempt here, so the caller gets one status whichever of
  // the two steps answered. A 429 can therefore come from either step.
  if (start.status != 200) return start.status;
  // The two flows name the salt differently in their start answers. It is read from the answer,
  // not from the account, because recovery has a salt of its own.
  const auto salt = start.body[recovery ? "salt" : "srpSalt"].get<std::string>();
  auto proof = srpClientProof(session, x, *fromBase64url(start.body["B"].get<std::string>()), a.id,
                              *fromBase64url(salt));
  return server
      .call("POST", base + "finish",
            Json{{"challengeId", start.body["challengeId"]}, {"M1", base64url(proof.M1)}}, {}, from)
      .status;
}

// Follows the wait that builds up for one address and account. Time moves only through
// advanceClock, so the exact steps can be checked: after three failures an immediate try gets 429,
// and one second later it is let through and fails with 401.
TEST(AccessAbuse, GuessingSlowsTheGuesserButNotTheOwner) {
  Config config;
  config.trustedProxy = "127.0.0.1";
  TestServer server(config);
  auto alice = server.createAccount("alice@example.com");
  const auto wrong = randomBytes(32);
  const std::string attacker = "203.0.113.9";
  const std::string owner = "198.51.100.7";

  int refused = 0;
  for (int i = 0; i < 3; ++i) refused += attempt(server, alice, wrong, attacker) == 401;
  EXPECT_EQ(refused, 3);
  // From the fourth failure on, each one makes the next try wait longer.
  EXPECT_EQ(attempt(server, alice, wrong, attacker), 429);
  server.advanceClock(1000);
  // This 401 is the fourth real failure, and it lengthens the wait. One second is no longer enough
  // and gives 429, while two seconds in total let the next guess through.
  EXPECT_EQ(attempt(server, alice, wrong, attacker), 401);
  server.advanceClock(1000);
  EXPECT_EQ(attempt(server, alice, wrong, attacker), 429);
  server.advanceClock(1000);
  EXPECT_EQ(attempt(server, alice, wrong, attacker), 401);
  // The statuses are ignored because some of these tries may fall inside a wait. Twenty rounds one
  // minute apart only push the failures up, and the check after the loop shows that the guesser is
  // still held back.
  for (int i = 0; i < 20; ++i) {
    server.advanceClock(60 * 1000);
    attempt(server, alice, wrong, attacker);
  }
  EXPECT_EQ(attempt(server, alice, wrong, attacker), 429);

  // The owner, elsewhere, is not locked out; an address the proxy did not name is its own.
  EXPECT_EQ(attempt(server, alice, alice.x, owner), 200);
  auto direct = server.signIn(alice);
  EXPECT_EQ(direct.status, 200) << direct.raw;
}

// Recovery runs the same two SRP steps on its own routes, so it must have the same brake, or
// guessing would simply move there.
TEST(AccessAbuse, RecoverySignInIsThrottledAlikeAndTellsNothing) {
  Config config;
  config.trustedProxy = "127.0.0.1";
  TestServer server(config);
  auto alice = server.createAccount("alice@example.com");
  // Without recovery set up and without an account, the answers are the same.
  auto none =
      server.call("POST", "/v1/auth/recovery/start",
                  Json{{"email", "nobody@example.com"}, {"A", base64url(srpClientStart().A)}});
  auto unset = server.call("POST", "/v1/auth/recovery/start",
                           Json{{"email", alice.email}, {"A", base64url(srpClientStart().A)}});
  EXPECT_EQ(none.status, 404);
  EXPECT_EQ(none.status, unset.status);
  // Comparing the raw bodies as well as the status makes sure that no wording tells an address
  // with an account from one without.
  EXPECT_EQ(none.raw, unset.raw);

  const auto xr = randomBytes(32);
  const auto salt = newSalt();
  // Only the "srp" part of the password material is sent, made from the recovery secret xr and a
  // new salt. The account's own x stays as it was.
  ASSERT_EQ(server
                .call("PUT", "/v1/account/recovery",
                      Json{{"srp", passwordMaterial(xr, salt)["srp"]}, {"encBlob", b64("blob")}},
                      server.freshToken(alice))
                .status,
            200);
  const auto wrong = randomBytes(32);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(attempt(server, alice, wrong, "203.0.113.9", true), 401);
  EXPECT_EQ(attempt(server, alice, wrong, "203.0.113.9", true), 429);
  // The right recovery secret works from another address while the guesser's is blocked, just as
  // with the password.
  EXPECT_EQ(attempt(server, alice, xr, "198.51.100.7", true), 200);
}

}  // namespace
}  // namespace obelin::server::testing
