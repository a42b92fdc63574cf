// The item write rules against the service itself, over a store in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "service/item_service.h"
#include "store/open_store.h"

namespace obelin::server::testing {
namespace {

// A folder of its own for the test's database, removed with everything in it.
class TempFolder {
 public:
  // mkdtemp replaces the XXXXXX inside the string it is given, so the pattern must be writable and
  // path_ is set only after the call.
  TempFolder() {
    auto pattern = (std::filesystem::temp_directory_path() / "obelin-item-rules-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    path_ = pattern;
  }
  ~TempFolder() { std::filesystem::remove_all(path_); }
  // A copy would remove the same folder a second time, or while the other object still used it.
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Starts each test with two vaults. In v1 alice is manager, bob editor and carol viewer, while
// dave is alone in v2 and so a stranger to v1. Item i1 is then created in v1 through the service,
// at version 1 and with vault key version 1, and the tests count on those numbers.
class ItemRules : public ::testing::Test {
 protected:
  ItemRules() {
    auto seeded = ctx_->store->write([&]() -> Result<bool> {
      for (const auto* who : {"alice", "bob", "carol", "dave"}) {
        AccountRecord a;
        a.id = who;
        a.email = std::string(who) + "@example.com";
        a.kdf = "{}";
        ctx_->store->accounts().insert(a);
      }
      auto& vaults = ctx_->store->vaults();
      vaults.insertVault(VaultRecord{"v1", "alice", "name", 1, false, false});
      vaults.insertVault(VaultRecord{"v2", "dave", "name", 1, false, false});
      for (const auto& [who, role] : std::vector<std::pair<std::string, std::string>>{
               {"alice", "manager"}, {"bob", "editor"}, {"carol", "viewer"}}) {
        vaults.insertMember(Membership{"v1", who, role, "key", 1});
      }
      vaults.insertMember(Membership{"v2", "dave", "manager", "key", 1});
      return true;
    });
    EXPECT_TRUE(seeded);
    // The fields are positional: item id, vault id, overview, details, expected version and key
    // version. A create has no earlier version to name, so that field stays empty.
    auto created = items_.create(caller("alice"), ItemWrite{"i1", "v1", "o1", "d1", {}, 1});
    EXPECT_TRUE(created && created->fresh);
  }

  // Runs as the initializer of ctx_, so folder_ must exist by then. The store gets a copy of the
  // clock pointer before the Context takes the original by move, so both share one clock.
  std::unique_ptr<Context> makeContext() {
    auto clock = std::make_shared<SystemClock>();
    auto store = openStore("sqlite", (folder_.path() / "obelin.db").string(), clock);
    if (!store) throw std::runtime_error(store.error());
    return std::make_unique<Context>(Config{}, std::move(clock), std::move(*store),
                                     std::make_shared<NoSmsSender>());
  }

  // Builds the caller directly, so these tests need no sign-in or token and reach the service's
  // own rules at once.
  static Caller caller(const std::string& id) { return Caller{id, "session-" + id, "access", 0}; }

  // Reads the row from the store, not through the service, to show what was really kept. A missing
  // row records a test failure and returns a blank record, so the calling test goes on.
  ItemRecord stored(const std::string& id) const {
    auto row = ctx_->store->read([&]() -> Result<ItemRecord> {
      auto item = ctx_->store->items().item(id, "");
      if (!item) return fail(404, "Item not found");
      return *item;
    });
    EXPECT_TRUE(row) << id << " is gone";
    return row.value_or(ItemRecord{});
  }

  // The order of these three members matters. Each is built from the one before it, and
  // destruction runs in reverse, so the service and the context are gone before the folder is
  // deleted.
  TempFolder folder_;
  std::unique_ptr<Context> ctx_ = makeContext();
  ItemService items_{*ctx_};
};

TEST_F(ItemRules, UpdatesNeedTheCurrentVersionTheCurrentKeyAndAnEditor) {
  struct Case {
    const char* who;
    std::int64_t expectedVersion;
    std::int64_t keyVersion;
    int status;  // 0: accepted
    const char* error;
  };
  // Each refused row has just one thing wrong: an old version, a key version that isn't current, a
  // role that can't write, or no membership at all. The last answers 404 instead of 403, so a
  // stranger doesn't learn that the item exists.
  for (const auto& c : std::vector<Case>{
           {"bob", 1, 1, 0, ""},
           {"bob", 0, 1, 409, "This item was changed on another device"},
           {"alice", 1, 2, 409, "vault key rotated"},
           {"carol", 1, 1, 403, "You can view this vault but not change it"},
           {"dave", 1, 1, 404, "Item not found"},
       }) {
    SCOPED_TRACE(c.who + std::string(" expecting version ") + std::to_string(c.expectedVersion));
    auto r = items_.update(caller(c.who),
                           ItemWrite{"i1", "", "o2", "d2", c.expectedVersion, c.keyVersion});
    if (c.status == 0) {
      ASSERT_TRUE(r) << r.error().message;
      EXPECT_EQ((*r)["version"], 2);
      EXPECT_GT((*r)["seq"].get<std::int64_t>(), 0);
      // Put the item back so every case starts from version 1.
      ctx_->store->write([&]() -> Result<bool> {
        // Writes to the store directly, because an update through the service would raise the
        // version again, to 3.
        ctx_->store->items().update(ItemRecord{"i1", "v1", "o1", "d1", 1, {}, 0, 0});
        return true;
      });
      continue;
    }
    ASSERT_FALSE(r);
    EXPECT_EQ(r.error().status, c.status);
    EXPECT_EQ(r.error().message, c.error);
    // A refused update must leave no trace: neither the version nor the overview "o2" may reach
    // the store.
    EXPECT_EQ(stored("i1").version, 1);
    EXPECT_EQ(stored("i1").encOverview, "o1");
  }
}

TEST_F(ItemRules, AConflictCarriesTheServerItem) {
  ASSERT_TRUE(items_.update(caller("bob"), ItemWrite{"i1", "", "bob's", "d", 1, 1}));
  // Bob's update has already moved the item from version 1 to 2, so alice's expected version 1 is
  // out of date. The error carries bob's version, which gives her client both sides of the
  // conflict.
  auto stale = items_.update(caller("alice"), ItemWrite{"i1", "", "alice's", "d", 1, 1});
  ASSERT_FALSE(stale);
  const auto& server = stale.error().extra["serverItem"];
  EXPECT_EQ(server["version"], 2);
  EXPECT_EQ(server["encOverview"], "bob's");
}

TEST_F(ItemRules, APurgedItemTakesNoMoreUpdatesAndPurgingAgainIsHarmless) {
  // A purge counts as a change: it empties the content and raises the version from 1 to 2.
  auto purged = items_.remove(caller("bob"), "i1", 1, true);
  ASSERT_TRUE(purged);
  EXPECT_EQ((*purged)["encOverview"], "");
  EXPECT_EQ((*purged)["version"], 2);

  // Version 2 is the current one, so the 409 comes from the purge and not from a stale version.
  auto update = items_.update(caller("alice"), ItemWrite{"i1", "", "back", "d", 2, 1});
  ASSERT_FALSE(update);
  EXPECT_EQ(update.error().status, 409);

  // Version 1 is stale by now, yet the call succeeds and the version stays at 2. A client that
  // lost the first answer can simply repeat the request.
  auto again = items_.remove(caller("alice"), "i1", 1, true);
  ASSERT_TRUE(again);
  EXPECT_EQ((*again)["version"], 2);
}

TEST_F(ItemRules, ARepeatedCreateFindsItsOwnItemAndADifferentOneConflicts) {
  auto repeat = items_.create(caller("alice"), ItemWrite{"i1", "v1", "o1", "d1", {}, 1});
  ASSERT_TRUE(repeat);
  EXPECT_FALSE(repeat->fresh);

  // Bob may write to v1, so his role isn't the reason for the refusal. The same id with another
  // overview is.
  auto different = items_.create(caller("bob"), ItemWrite{"i1", "v1", "other", "d1", {}, 1});
  ASSERT_FALSE(different);
  EXPECT_EQ(different.error().status, 409);
  EXPECT_EQ(stored("i1").encOverview, "o1");

  // The content matches and dave manages v2, but the id is taken in v1: item ids are unique across
  // vaults, not within one.
  auto elsewhere = items_.create(caller("dave"), ItemWrite{"i1", "v2", "o1", "d1", {}, 1});
  ASSERT_FALSE(elsewhere);
  EXPECT_EQ(elsewhere.error().message, "An item with that id already exists");
}

}  // namespace
}  // namespace obelin::server::testing
