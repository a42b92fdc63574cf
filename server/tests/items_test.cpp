/*
 * Exercises the item endpoints through requests to a TestServer: create, update, trash, purge, the
 * change feed and the wall between accounts. The two helpers build request bodies whose base64
 * text stands in for encrypted content. Accepted changes raise an item's version by one, and the
 * next write has to name that version, so the numbers in each test follow from the order of its
 * calls. The feed is read by passing the last cursor back as "since".
 */
#include <gtest/gtest.h>

#include <set>

#include "crypto/hashing.h"
#include "test_server.h"

namespace obelin::server::testing {
namespace {

// The default id is evaluated at each call, so items differ unless a caller passes an id to reuse
// on purpose.
Json newItem(const std::string& vaultId, const std::string& text,
             const std::string& id = newUuid()) {
  return {{"id", id},
          {"clientId", id},
          {"vaultId", vaultId},
          {"encOverview", b64(text + " overview")},
          {"encDetails", b64(text + " details")},
          {"vaultKeyVersion", 1}};
}

// The version is the one the client believes to be current. The item id isn't in the body, because
// it comes from the path.
Json update(std::int64_t version, const std::string& text) {
  return {{"expectedVersion", version},
          {"encOverview", b64(text + " overview")},
          {"encDetails", b64(text + " details")},
          {"vaultKeyVersion", 1}};
}

TEST(Items, CreateUpdateAndConflictCarriesServerItem) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  auto body = newItem(alice.vaultId, "first");
  auto created = server.call("POST", "/v1/items", body, alice.token);
  ASSERT_EQ(created.status, 201) << created.raw;
  EXPECT_EQ(created.body["id"], body["id"]);
  EXPECT_EQ(created.body["version"], 1);
  EXPECT_EQ(created.body["encOverview"], body["encOverview"]);
  EXPECT_TRUE(created.body["deletedAt"].is_null());

  // The same create repeated after a lost answer is not a second item.
  EXPECT_EQ(server.call("POST", "/v1/items", body, alice.token).status, 200);

  const std::string path = "/v1/items/" + body["id"].get<std::string>();
  auto updated = server.call("PUT", path, update(1, "second"), alice.token);
  ASSERT_EQ(updated.status, 200);
  EXPECT_EQ(updated.body["version"], 2);
  // A write gives the item a higher seq, which is what lets the feed find it after a cursor.
  EXPECT_GT(updated.body["seq"].get<int>(), created.body["seq"].get<int>());

  // Names version 1 again although the item is at 2. The refusal returns the server's copy, so the
  // client can settle the conflict without another request.
  auto stale = server.call("PUT", path, update(1, "stale edit"), alice.token);
  ASSERT_EQ(stale.status, 409);
  EXPECT_EQ(stale.body["serverItem"]["version"], 2);
  EXPECT_EQ(stale.body["serverItem"]["encOverview"], b64("second overview"));
  EXPECT_EQ(stale.body["serverItem"]["vaultId"], alice.vaultId);
}

TEST(Items, TrashRestorePurgeAndTheFeed) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  auto body = newItem(alice.vaultId, "note");
  const std::string path = "/v1/items/" + body["id"].get<std::string>();
  server.call("POST", "/v1/items", body, alice.token);

  // The versions run 1 on create, 2 on trash, 3 on restore and 4 on purge, and each request names
  // the one before its own.
  auto trashed = server.call("DELETE", path, Json{{"expectedVersion", 1}}, alice.token);
  ASSERT_EQ(trashed.status, 200);
  EXPECT_TRUE(trashed.body["deletedAt"].is_string());
  // An ordinary update of a trashed item restores it by clearing deletedAt.
  auto restored = server.call("PUT", path, update(2, "note"), alice.token);
  EXPECT_TRUE(restored.body["deletedAt"].is_null());

  auto purged =
      server.call("DELETE", path, Json{{"expectedVersion", 3}, {"purge", true}}, alice.token);
  ASSERT_EQ(purged.status, 200);
  EXPECT_EQ(purged.body["encOverview"], "");

  auto feed = server.call("GET", "/v1/items?since=0", std::nullopt, alice.token);
  // Four writes to one item give one row: the feed holds the latest state of each item, not its
  // history. The purged row stays in it, emptied, so other devices learn of the purge.
  ASSERT_EQ(feed.body["items"].size(), 1u);
  EXPECT_EQ(feed.body["items"][0]["encOverview"], "");
  EXPECT_EQ(feed.body["more"], false);
  EXPECT_EQ(feed.body["nextCursor"], purged.body["seq"]);

  // An edit against a purged item keeps its content: the client makes a conflict copy.
  EXPECT_EQ(server.call("PUT", path, update(4, "late"), alice.token).status, 409);
}

TEST(Items, FeedPagesSeeEveryChangeOnce) {
  TestServer server({.feedPageSize = 3});
  auto alice = server.createAccount("alice@example.com");
  std::vector<std::string> ids;
  for (int i = 0; i < 7; ++i) {
    auto body = newItem(alice.vaultId, "item " + std::to_string(i));
    ids.push_back(body["id"]);
    server.call("POST", "/v1/items", body, alice.token);
  }
  // Changing an item moves it to the end of the feed instead of repeating it.
  server.call("PUT", "/v1/items/" + ids[0], update(1, "changed"), alice.token);

  std::int64_t cursor = 0;
  std::vector<std::string> seen;
  int pages = 0;
  // Each answer gives the cursor for the next request, and the loop ends after the page that says
  // there is no more.
  for (bool more = true; more; ++pages) {
    auto page =
        server.call("GET", "/v1/items?since=" + std::to_string(cursor), std::nullopt, alice.token);
    for (const auto& row : page.body["items"]) seen.push_back(row["id"]);
    cursor = page.body["nextCursor"];
    more = page.body["more"];
  }
  // Seven rows at three a page make 3 + 3 + 1. A repeated row would also fit in three pages (3 + 3
  // + 2), so the row count below is what catches it, and the set shows that no item was missed.
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(seen.size(), 7u);
  EXPECT_EQ(std::set<std::string>(seen.begin(), seen.end()).size(), 7u);
  EXPECT_EQ(seen.back(), ids[0]);

  auto after =
      server.call("GET", "/v1/items?since=" + std::to_string(cursor), std::nullopt, alice.token);
  EXPECT_TRUE(after.body["items"].empty());
  // An empty page hands back the same cursor, so a client that polls again doesn't start over from
  // 0.
  EXPECT_EQ(after.body["nextCursor"], cursor);
}

TEST(Items, OtherAccountsSeeAndTouchNothing) {
  TestServer server;
  auto alice = server.createAccount("alice@example.com");
  auto mallory = server.createAccount("mallory@example.com");
  auto body = newItem(alice.vaultId, "secret");
  const std::string path = "/v1/items/" + body["id"].get<std::string>();
  server.call("POST", "/v1/items", body, alice.token);

  // The answers are 404 and not 403, so they don't tell mallory that the item or vault exists.
  EXPECT_EQ(server.call("PUT", path, update(1, "x"), mallory.token).status, 404);
  EXPECT_EQ(server.call("DELETE", path, Json{{"expectedVersion", 1}}, mallory.token).status, 404);
  EXPECT_EQ(server.call("POST", "/v1/items", newItem(alice.vaultId, "x"), mallory.token).status,
            404);
  // Reusing another account's item id must not reveal that item.
  auto reuse =
      server.call("POST", "/v1/items", newItem(mallory.vaultId, "x", body["id"]), mallory.token);
  EXPECT_EQ(reuse.status, 409);
  // A stale update by the owner gets the server's item with its 409; here the same status comes
  // without it.
  EXPECT_FALSE(reuse.body.contains("serverItem"));
  auto feed = server.call("GET", "/v1/items?since=0", std::nullopt, mallory.token);
  EXPECT_TRUE(feed.body["items"].empty());
  EXPECT_EQ(server.call("GET", "/v1/items", std::nullopt, "not-a-token").status, 401);
}

}  // namespace
}  // namespace obelin::server::testing
