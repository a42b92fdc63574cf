/*
 * Checks vault sharing from invitation to key rotation by acting as several accounts against one
 * server. Most tests start from share(), which leaves Bob an accepted member of Alice's first
 * vault; the others send the invitation themselves because they need to act before or instead of
 * acceptance. vaultRow then shows the same vault as each member sees it. Keys, names and proofs
 * are plain base64 text, so the tests compare what the server stores and returns, not any
 * decryption.
 */
#include <gtest/gtest.h>

#include "crypto/hashing.h"
#include "test_server.h"

namespace obelin::server::testing {
namespace {

// keyVersion defaults to 1, the version a new vault starts at. After a rotation a writer has to
// pass the new number, as the last step of RotationIsAllOrNothing does with 2.
Json item(const std::string& vaultId, const std::string& text, std::int64_t keyVersion = 1) {
  const auto id = newUuid();
  return {{"id", id},
          {"clientId", id},
          {"vaultId", vaultId},
          {"encOverview", b64(text)},
          {"encDetails", b64(text + " details")},
          {"vaultKeyVersion", keyVersion}};
}

Json vaultRow(TestServer& server, const std::string& token, const std::string& vaultId) {
  auto list = server.call("GET", "/v1/vaults", std::nullopt, token);
  for (const auto& row : list.body["vaults"]) {
    if (row["id"] == vaultId) return row;
  }
  // Becomes a JSON null, which tests check with is_null() to prove that a vault is no longer
  // listed.
  return nullptr;
}

// Tests unpack this with structured bindings, which go by position, so the owner must stay first
// and the invited member second.
struct SharedVault {
  TestAccount alice;
  TestAccount bob;
};

// Alice invites Bob as an editor into her first vault and Bob accepts.
SharedVault share(TestServer& server, const std::string& role = "editor") {
  SharedVault s{server.createAccount("alice@example.com"), server.createAccount("bob@example.com")};
  auto lookup =
      server.call("POST", "/v1/keys/lookup", Json{{"email", " Bob@Example.com "}}, s.alice.token);
  EXPECT_EQ(lookup.body["accountId"], s.bob.id);
  EXPECT_EQ(lookup.body["publicKey"], s.bob.publicKey);
  auto invite = server.call("POST", "/v1/vaults/" + s.alice.vaultId + "/invites",
                            Json{{"recipientAccountId", s.bob.id},
                                 {"email", s.bob.email},
                                 {"role", role},
                                 {"sealedKey", b64("key for bob")},
                                 {"sealedName", b64("name for bob")},
                                 {"proof", b64("proof")}},
                            s.alice.token);
  EXPECT_EQ(invite.status, 201) << invite.raw;
  // Bob takes the invitation id from his own list and not from Alice's answer, which also proves
  // that the invitation reached him.
  auto invites = server.call("GET", "/v1/invites", std::nullopt, s.bob.token);
  EXPECT_EQ(invites.body["invites"].size(), 1u);
  const auto& inv = invites.body["invites"][0];
  EXPECT_EQ(inv["vaultId"], s.alice.vaultId);
  EXPECT_EQ(inv["inviter"]["publicKey"], s.alice.publicKey);
  EXPECT_EQ(inv["sealedKey"], b64("key for bob"));
  // Accepting stores Bob's own wrap of the vault key. vaultRow returns it to him later as
  // encVaultKey, separate from Alice's wrap.
  auto accepted = server.call("POST", "/v1/invites/" + inv["id"].get<std::string>() + "/accept",
                              Json{{"encVaultKey", b64("bob's wrap")}}, s.bob.token);
  EXPECT_EQ(accepted.status, 200) << accepted.raw;
  return s;
}

// The invitation is written out here and not made by share(), because Bob's cursor has to be taken
// after Alice's item exists but before he joins.
TEST(Sharing, AcceptedVaultBringsItsItemsAfterTheCursor) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  auto bob = server.createAccount("bob@example.com");
  auto first = item(alice.vaultId, "alice's login");
  server.call("POST", "/v1/items", first, alice.token);
  server.call("POST", "/v1/items", item(bob.vaultId, "bob's note"), bob.token);
  auto before = server.call("GET", "/v1/items?since=0", std::nullopt, bob.token);
  // Alice's item is older than this cursor. A feed ordered by write time alone would skip it for
  // Bob once he accepts.
  const auto cursor = before.body["nextCursor"].get<std::int64_t>();

  auto invite = server.call("POST", "/v1/vaults/" + alice.vaultId + "/invites",
                            Json{{"recipientAccountId", bob.id},
                                 {"email", bob.email},
                                 {"role", "viewer"},
                                 {"sealedKey", b64("k")},
                                 {"sealedName", b64("n")},
                                 {"proof", b64("p")}},
                            alice.token);
  server.call("POST", "/v1/invites/" + invite.body["id"].get<std::string>() + "/accept",
              Json{{"encVaultKey", b64("bob's wrap")}}, bob.token);

  auto after =
      server.call("GET", "/v1/items?since=" + std::to_string(cursor), std::nullopt, bob.token);
  // Exactly one item: Bob's own note came before the cursor and must not be sent again.
  ASSERT_EQ(after.body["items"].size(), 1u);
  EXPECT_EQ(after.body["items"][0]["id"], first["id"]);
  auto row = vaultRow(server, bob.token, alice.vaultId);
  EXPECT_EQ(row["role"], "viewer");
  EXPECT_EQ(row["encVaultKey"], b64("bob's wrap"));
  EXPECT_EQ(row["owned"], false);
  EXPECT_EQ(row["shared"], true);

  // Viewers change nothing; other members' changes reach them.
  EXPECT_EQ(server.call("POST", "/v1/items", item(alice.vaultId, "x"), bob.token).status, 403);
  // A new item has version 1, so this expectedVersion matches and the edit goes through.
  server.call("PUT", "/v1/items/" + first["id"].get<std::string>(),
              Json{{"expectedVersion", 1}, {"encOverview", b64("v2")}, {"encDetails", b64("d2")}},
              alice.token);
  // dump() turns the numeric cursor into plain digits for the query string.
  auto next = server.call("GET", "/v1/items?since=" + after.body["nextCursor"].dump(), std::nullopt,
                          bob.token);
  ASSERT_EQ(next.body["items"].size(), 1u);
  EXPECT_EQ(next.body["items"][0]["encOverview"], b64("v2"));
}

// Follows Bob from editor to viewer to removed, checking at each stage what he may do and what
// Alice sees.
TEST(Sharing, MembersRolesAndRemovalFlagRotation) {
  TestServer server;
  auto [alice, bob] = share(server);
  auto members =
      server.call("GET", "/v1/vaults/" + alice.vaultId + "/members", std::nullopt, bob.token);
  ASSERT_EQ(members.body["members"].size(), 2u);
  EXPECT_EQ(members.body["members"][0]["owner"], true);

  const auto memberPath = "/v1/vaults/" + alice.vaultId + "/members/";
  // An editor cannot change roles, not even to lower the owner's. The next call fails with 400
  // instead, since "owner" is not a role that PATCH can give, even when the owner asks.
  EXPECT_EQ(server.call("PATCH", memberPath + alice.id, Json{{"role", "viewer"}}, bob.token).status,
            403);
  EXPECT_EQ(server.call("PATCH", memberPath + bob.id, Json{{"role", "owner"}}, alice.token).status,
            400);
  EXPECT_EQ(server.call("PATCH", memberPath + bob.id, Json{{"role", "viewer"}}, alice.token).status,
            200);
  EXPECT_EQ(vaultRow(server, bob.token, alice.vaultId)["role"], "viewer");
  // Bob is a viewer by now, and the owner stays in place.
  EXPECT_EQ(server.call("DELETE", memberPath + alice.id, std::nullopt, bob.token).status, 403);

  EXPECT_EQ(server.call("DELETE", memberPath + bob.id, std::nullopt, alice.token).status, 200);
  EXPECT_TRUE(vaultRow(server, bob.token, alice.vaultId).is_null());
  // Removal alone leaves the vault key unchanged, and Bob has already received it. The flag tells
  // the remaining member that a new key is due.
  EXPECT_EQ(vaultRow(server, alice.token, alice.vaultId)["needsRotation"], true);
  // To a former member the vault looks absent, hence 404 where a member lacking rights gets 403.
  EXPECT_EQ(server.call("GET", "/v1/vaults/" + alice.vaultId + "/members", std::nullopt, bob.token)
                .status,
            404);
}

// Both renames start from "Personal", the name newAccountBody gives the first vault. Alice's
// changes it to "A", so Bob's expected name no longer matches and he gets 409 with the current
// name to retry from. He is a manager here so that his role is not what stops him.
TEST(Sharing, RenameIsCompareAndSwap) {
  TestServer server;
  auto [alice, bob] = share(server, "manager");
  const auto path = "/v1/vaults/" + alice.vaultId;
  auto first =
      server.call("PATCH", path, Json{{"encName", b64("A")}, {"expectedEncName", b64("Personal")}},
                  alice.token);
  EXPECT_EQ(first.status, 200);
  auto lost = server.call(
      "PATCH", path, Json{{"encName", b64("B")}, {"expectedEncName", b64("Personal")}}, bob.token);
  EXPECT_EQ(lost.status, 409);
  EXPECT_EQ(lost.body["encName"], b64("A"));
}

// Walks one rotation through a stale upload, an incomplete one and a good one, then checks what
// each person has to do next. The two refusals must leave the vault at key version 1, or the final
// upload with fromKeyVersion 1 could not succeed.
TEST(Sharing, RotationIsAllOrNothing) {
  TestServer server;
  auto [alice, bob] = share(server);
  auto carol = server.createAccount("carol@example.com");
  auto one = item(alice.vaultId, "one");
  auto two = item(alice.vaultId, "two");
  server.call("POST", "/v1/items", one, alice.token);
  server.call("POST", "/v1/items", two, alice.token);
  // Three items are created and one purged, so the plan below should list two.
  auto purged = item(alice.vaultId, "gone");
  server.call("POST", "/v1/items", purged, alice.token);
  server.call("DELETE", "/v1/items/" + purged["id"].get<std::string>(),
              Json{{"expectedVersion", 1}, {"purge", true}}, alice.token);
  // Carol never accepts. Her open invitation holds the old key, so the rotation has to seal the
  // new one for her as well.
  server.call("POST", "/v1/vaults/" + alice.vaultId + "/invites",
              Json{{"recipientAccountId", carol.id},
                   {"email", carol.email},
                   {"role", "viewer"},
                   {"sealedKey", b64("old")},
                   {"sealedName", b64("n")},
                   {"proof", b64("p")}},
              alice.token);

  // Bob is an editor, and reading the plan already takes more rights than that.
  EXPECT_EQ(server.call("GET", "/v1/vaults/" + alice.vaultId + "/rotation", std::nullopt, bob.token)
                .status,
            403);
  auto plan =
      server.call("GET", "/v1/vaults/" + alice.vaultId + "/rotation", std::nullopt, alice.token);
  ASSERT_EQ(plan.status, 200);
  EXPECT_EQ(plan.body["keyVersion"], 1);
  EXPECT_EQ(plan.body["members"].size(), 2u);
  EXPECT_EQ(plan.body["items"].size(), 2u);  // purged items are not re-sealed
  ASSERT_EQ(plan.body["invites"].size(), 1u);
  EXPECT_EQ(plan.body["invites"][0]["publicKey"], carol.publicKey);

  // The plan lists two members but the upload seals a key for Bob alone: Alice, who rotates, puts
  // her own wrap in encVaultKey. The invitation is matched by its id from the plan.
  Json upload = {
      {"fromKeyVersion", 1},
      {"encName", b64("name v2")},
      {"expectedEncName", b64("Personal")},
      {"encVaultKey", b64("alice wrap v2")},
      {"items", Json::array()},
      {"members",
       Json::array({{{"accountId", bob.id}, {"sealedKey", b64("bob v2")}, {"proof", b64("pr")}}})},
      {"invites", Json::array({{{"id", plan.body["invites"][0]["id"]},
                                {"sealedKey", b64("new")},
                                {"sealedName", b64("n2")},
                                {"proof", b64("p2")}}})}};
  // Versions are copied from the plan, which is what lets the server notice an item that changed
  // after the plan was read.
  for (const auto& i : plan.body["items"]) {
    upload["items"].push_back({{"id", i["id"]},
                               {"expectedVersion", i["version"]},
                               {"encOverview", b64("resealed")},
                               {"encDetails", b64("resealed d")}});
  }
  // Bob edits an item meanwhile: the whole rotation is refused and nothing changes.
  server.call(
      "PUT", "/v1/items/" + one["id"].get<std::string>(),
      Json{{"expectedVersion", 1}, {"encOverview", b64("bob edit")}, {"encDetails", b64("d")}},
      bob.token);
  // Bob's edit took "one" from version 1 to 2 while the upload still says 1. "two" still matches,
  // but a single mismatch has to refuse everything.
  auto refused =
      server.call("POST", "/v1/vaults/" + alice.vaultId + "/rotate", upload, alice.token);
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(vaultRow(server, alice.token, alice.vaultId)["keyVersion"], 1);
  auto feed = server.call("GET", "/v1/items?since=0", std::nullopt, alice.token);
  // Looks for a partial write: "two" could have been re-sealed before the conflict on "one" was
  // found.
  for (const auto& row : feed.body["items"]) EXPECT_NE(row["encOverview"], b64("resealed"));

  // The order of items in the plan is not assumed. Whichever entry is "one" gets version 2 after
  // Bob's edit, and the other keeps 1.
  upload["items"][0]["expectedVersion"] = upload["items"][0]["id"] == one["id"] ? 2 : 1;
  upload["items"][1]["expectedVersion"] = upload["items"][1]["id"] == one["id"] ? 2 : 1;
  // Works on a copy, so the complete upload is still there for the next step. Leaving Bob out
  // without naming him in removeAccountId is a malformed request (400), not a conflict (409), as
  // he would end up without the new key.
  auto missingMember = upload;
  missingMember["members"] = Json::array();
  EXPECT_EQ(
      server.call("POST", "/v1/vaults/" + alice.vaultId + "/rotate", missingMember, alice.token)
          .status,
      400);

  auto done = server.call("POST", "/v1/vaults/" + alice.vaultId + "/rotate", upload, alice.token);
  ASSERT_EQ(done.status, 200) << done.raw;
  EXPECT_EQ(done.body["keyVersion"], 2);
  EXPECT_EQ(done.body["items"].size(), 2u);

  // Alice's wrap came with the upload, so she is on version 2 at once.
  auto aliceRow = vaultRow(server, alice.token, alice.vaultId);
  EXPECT_EQ(aliceRow["memberKeyVersion"], 2);
  EXPECT_EQ(aliceRow["encVaultKey"], b64("alice wrap v2"));
  EXPECT_EQ(aliceRow["encName"], b64("name v2"));
  auto bobRow = vaultRow(server, bob.token, alice.vaultId);
  // Bob keeps his version 1 wrap and gets the new key as pending. The sender's id and public key
  // come with it so that his device can tell who sealed it.
  EXPECT_EQ(bobRow["memberKeyVersion"], 1);
  ASSERT_EQ(bobRow["pendingKeys"].size(), 1u);
  EXPECT_EQ(bobRow["pendingKeys"][0]["keyVersion"], 2);
  EXPECT_EQ(bobRow["pendingKeys"][0]["fromId"], alice.id);
  EXPECT_EQ(bobRow["pendingKeys"][0]["fromPublicKey"], alice.publicKey);
  EXPECT_EQ(bobRow["pendingKeys"][0]["sealedKey"], b64("bob v2"));
  auto carolInvites = server.call("GET", "/v1/invites", std::nullopt, carol.token);
  // The invitation itself survives; its sealed key changed from "old" to "new".
  EXPECT_EQ(carolInvites.body["invites"][0]["sealedKey"], b64("new"));

  // Writes under the old key are refused until Bob stores his wrap of the new one.
  auto stale = server.call("POST", "/v1/items", item(alice.vaultId, "old key"), bob.token);
  EXPECT_EQ(stale.status, 409);
  EXPECT_EQ(stale.body["error"], "vault key rotated");
  // Storing the wrap moves Bob from version 1 to 2 and clears the pending entry. His next write,
  // marked with version 2, is then accepted.
  auto key = server.call("POST", "/v1/vaults/" + alice.vaultId + "/key",
                         Json{{"keyVersion", 2}, {"encVaultKey", b64("bob wrap v2")}}, bob.token);
  EXPECT_EQ(key.body["memberKeyVersion"], 2);
  EXPECT_TRUE(key.body["pendingKeys"].empty());
  EXPECT_EQ(server.call("POST", "/v1/items", item(alice.vaultId, "new key", 2), bob.token).status,
            201);
}

// Rotates and removes in one request. With Bob named in removeAccountId, the members list may be
// empty, which the previous test shows is otherwise refused. The items list is empty because
// share() creates none.
TEST(Sharing, RotationCanRemoveAMember) {
  TestServer server;
  auto [alice, bob] = share(server);
  Json upload = {{"fromKeyVersion", 1},      {"removeAccountId", bob.id},
                 {"encName", b64("n2")},     {"expectedEncName", b64("Personal")},
                 {"encVaultKey", b64("w2")}, {"items", Json::array()},
                 {"members", Json::array()}};
  auto done = server.call("POST", "/v1/vaults/" + alice.vaultId + "/rotate", upload, alice.token);
  ASSERT_EQ(done.status, 200) << done.raw;
  EXPECT_TRUE(vaultRow(server, bob.token, alice.vaultId).is_null());
  // Unlike a plain DELETE of the member, this leaves no rotation due, because the key changed in
  // the same step.
  EXPECT_EQ(vaultRow(server, alice.token, alice.vaultId)["needsRotation"], false);
}

// Mallory stands outside both the vault and the invitation, and each of her attempts gets 404, so
// the answer does not tell her whether the thing exists.
TEST(Sharing, InvitationsDeclineAndCancel) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  auto bob = server.createAccount("bob@example.com");
  auto mallory = server.createAccount("mallory@example.com");
  Json body = {{"recipientAccountId", bob.id}, {"email", bob.email},     {"role", "editor"},
               {"sealedKey", b64("k")},        {"sealedName", b64("n")}, {"proof", b64("p")}};
  // The account id is still Bob's. Id and email must belong to the same account, or the invitation
  // is refused.
  auto wrongEmail = body;
  wrongEmail["email"] = "mallory@example.com";
  EXPECT_EQ(server.call("POST", "/v1/vaults/" + alice.vaultId + "/invites", wrongEmail, alice.token)
                .status,
            404);
  EXPECT_EQ(
      server.call("POST", "/v1/vaults/" + alice.vaultId + "/invites", body, mallory.token).status,
      404);
  auto invite = server.call("POST", "/v1/vaults/" + alice.vaultId + "/invites", body, alice.token);
  const auto path = "/v1/invites/" + invite.body["id"].get<std::string>();
  EXPECT_EQ(
      server.call("POST", path + "/accept", Json{{"encVaultKey", b64("w")}}, mallory.token).status,
      404);
  // Her failed DELETE must leave the invitation open, since Bob's own DELETE below still has to
  // find it.
  EXPECT_EQ(server.call("DELETE", path, std::nullopt, mallory.token).status, 404);
  EXPECT_EQ(server.call("DELETE", path, std::nullopt, bob.token).status, 200);
  // Once declined, the invitation is gone even for the person it was meant for.
  EXPECT_EQ(
      server.call("POST", path + "/accept", Json{{"encVaultKey", b64("w")}}, bob.token).status,
      404);
}

}  // namespace
}  // namespace obelin::server::testing
