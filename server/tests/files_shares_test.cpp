/*
 * Drives the file and share endpoints through requests to a TestServer, as two accounts: alice,
 * who owns the vault and item, and mallory, who has no part in either. Fixture creates both
 * accounts and one item, and the uploads and shares name that item's id and alice's vault. The
 * tests depend on call order, because earlier requests use up the quota, the views and the time
 * that later ones are checked against. The viewer page test needs no account and only inspects the
 * text served.
 */
#include <gtest/gtest.h>

#include "crypto/hashing.h"
#include "test_server.h"

namespace obelin::server::testing {
namespace {

struct Fixture {
  TestServer server;
  TestAccount alice;
  TestAccount mallory;
  std::string itemId;

  // The accounts come before the item because the create request needs alice's vault id and token.
  explicit Fixture(Config config = {}) : server(std::move(config)) {
    alice = server.createAccount("alice@example.com");
    mallory = server.createAccount("mallory@example.com");
    itemId = newUuid();
    server.call("POST", "/v1/items",
                Json{{"id", itemId},
                     {"vaultId", alice.vaultId},
                     {"encOverview", b64("o")},
                     {"encDetails", b64("d")}},
                alice.token);
  }

  // The URL names alice's vault and item whatever the token, so uploading with mallory's token
  // tests access and nothing else.
  Answer upload(const std::string& id, const std::string& bytes, const std::string& token,
                std::string sha = {}) {
    // Without a given hash the correct one is computed, so only a test that wants a mismatch
    // passes its own.
    if (sha.empty()) sha = hex(sha256(bytes));
    return server.raw(
        "PUT",
        "/v1/files/" + id + "?vaultId=" + alice.vaultId + "&itemId=" + itemId + "&sha256=" + sha,
        bytes, "application/octet-stream", token);
  }
};

TEST(Files, UploadChecksTheHashAndTheQuota) {
  Fixture f({.quotaBytes = 100});
  const auto id = newUuid();
  const std::string sealed(60, '\x02');
  // Sixty-four hex digits have the right form for a SHA-256, which leaves the mismatch with the
  // bytes as the reason for the 400.
  EXPECT_EQ(f.upload(id, sealed, f.alice.token, std::string(64, 'a')).status, 400);
  EXPECT_EQ(f.upload(id, sealed, f.mallory.token).status, 404);
  ASSERT_EQ(f.upload(id, sealed, f.alice.token).status, 201);
  // Repeating the upload gives 200 instead of 201 and is not charged again: 60 + 60 would already
  // exceed the quota of 100.
  EXPECT_EQ(f.upload(id, sealed, f.alice.token).status, 200);

  // 60 bytes are stored, so 50 more would make 110 of 100.
  auto full = f.upload(newUuid(), std::string(50, 'x'), f.alice.token);
  EXPECT_EQ(full.status, 507);
  EXPECT_TRUE(full.body["error"].is_string());

  auto down = f.server.raw("GET", "/v1/files/" + id, "", "", f.alice.token);
  EXPECT_EQ(down.status, 200);
  EXPECT_EQ(down.raw, sealed);
  EXPECT_EQ(f.server.raw("GET", "/v1/files/" + id, "", "", f.mallory.token).status, 404);
  EXPECT_EQ(f.server.call("DELETE", "/v1/files/" + id, std::nullopt, f.mallory.token).status, 404);

  // Purging the item frees its files and their quota.
  f.server.call("DELETE", "/v1/items/" + f.itemId, Json{{"expectedVersion", 1}, {"purge", true}},
                f.alice.token);
  EXPECT_EQ(f.server.raw("GET", "/v1/files/" + id, "", "", f.alice.token).status, 404);
}

TEST(Shares, ViewLimitExpiryAndRevocation) {
  Fixture f;
  // Takes the options by value and fills in the common fields, so callers give only the limits.
  // The new id makes each call a separate share.
  auto create = [&](Json options) {
    options["id"] = newUuid();
    options["vaultId"] = f.alice.vaultId;
    options["itemId"] = f.itemId;
    options["ciphertext"] = b64("sealed share document");
    return f.server.call("POST", "/v1/shares", options, f.alice.token);
  };
  auto once = create({{"expiresIn", 86400}, {"maxViews", 1}});
  ASSERT_EQ(once.status, 201) << once.raw;
  const std::string token = once.body["token"];

  auto view = f.server.call("POST", "/v1/shares/view", Json{{"token", token}});
  ASSERT_EQ(view.status, 200);
  EXPECT_EQ(view.body["id"], once.body["id"]);
  EXPECT_EQ(view.body["ciphertext"], b64("sealed share document"));
  auto used = f.server.call("POST", "/v1/shares/view", Json{{"token", token}});
  EXPECT_EQ(used.status, 410);

  auto unlimited = create({{"expiresIn", 3600}, {"maxViews", nullptr}});
  auto list = f.server.call("GET", "/v1/shares", std::nullopt, f.alice.token);
  ASSERT_EQ(list.body["shares"].size(), 2u);
  for (const auto& s : list.body["shares"]) {
    EXPECT_FALSE(s.contains("token"));
    EXPECT_FALSE(s.contains("ciphertext"));
    // The one-view share stays listed but inactive. It had a day left, so the view ended it, not
    // the time.
    EXPECT_EQ(s["active"], s["id"] == unlimited.body["id"]);
  }
  EXPECT_TRUE(
      f.server.call("GET", "/v1/shares", std::nullopt, f.mallory.token).body["shares"].empty());
  EXPECT_EQ(f.server
                .call("DELETE", "/v1/shares/" + unlimited.body["id"].get<std::string>(),
                      std::nullopt, f.mallory.token)
                .status,
            404);

  // One second past the unlimited share's 3600 seconds, given in milliseconds.
  f.server.advanceClock(3601 * 1000);
  auto expired = f.server.call("POST", "/v1/shares/view", Json{{"token", unlimited.body["token"]}});
  EXPECT_EQ(expired.status, 410);
  // An expired share can still be deleted, and the answer to its token then changes from 410 to
  // 404.
  EXPECT_EQ(f.server
                .call("DELETE", "/v1/shares/" + unlimited.body["id"].get<std::string>(),
                      std::nullopt, f.alice.token)
                .status,
            200);
  EXPECT_EQ(
      f.server.call("POST", "/v1/shares/view", Json{{"token", unlimited.body["token"]}}).status,
      404);

  EXPECT_EQ(create({{"expiresIn", 10}}).status, 400);
  EXPECT_EQ(create({{"expiresIn", 3600}, {"maxViews", 0}}).status, 400);
}

TEST(Shares, ViewerPageOpensTheLinkInTheBrowser) {
  TestServer server;
  auto page = server.raw("GET", "/s/", "", "");
  ASSERT_EQ(page.status, 200);
  EXPECT_NE(page.raw.find("/s/viewer.js"), std::string::npos);
  auto script = server.raw("GET", "/s/viewer.js", "", "");
  // Browsers don't send the part after # to the server, so the script has to read it itself.
  EXPECT_NE(script.raw.find("location.hash"), std::string::npos);
  EXPECT_NE(script.raw.find("obelin/share/v1|"), std::string::npos);
  EXPECT_NE(script.raw.find("/v1/shares/view"), std::string::npos);
  EXPECT_EQ(script.raw.find("innerHTML"), std::string::npos);
}

}  // namespace
}  // namespace obelin::server::testing
