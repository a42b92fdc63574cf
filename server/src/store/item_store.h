#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace obelin::server {

struct ItemRecord {
  std::string id;
  std::string vaultId;
  std::string encOverview;  // empty once purged
  std::string encDetails;
  std::int64_t version = 0;
  std::optional<std::int64_t> deletedAt;
  std::int64_t updatedAt = 0;
  std::int64_t seq = 0;  // position in the asking account's feed
};

struct FeedPage {
  std::vector<ItemRecord> items;
  std::int64_t nextCursor = 0;
  bool more = false;
};

// Items and the per-account change feed. Every change moves the item's feed entry of each
// member to a new sequence number, so a pull after a cursor sees each change once.
class ItemStore {
 public:
  explicit ItemStore(Db& db) : db_(db) {}

  std::optional<ItemRecord> item(const std::string& id, const std::string& forAccount);
  void insert(const ItemRecord& item);
  void update(const ItemRecord& item);
  // Announces the item to every member of its vault; returns the account's new seq.
  std::int64_t announce(const std::string& itemId, const std::string& vaultId,
                        const std::string& accountId);
  // Puts all items of a vault into one account's feed after its current cursor.
  void refeedVault(const std::string& vaultId, const std::string& accountId);
  FeedPage page(const std::string& accountId, std::int64_t since, std::int64_t limit);
  // Live (not purged) items of a vault with their versions, for key rotation.
  std::vector<std::pair<std::string, std::int64_t>> liveVersions(const std::string& vaultId);

 private:
  Db& db_;
};

nlohmann::json itemJson(const ItemRecord& item);

}  // namespace obelin::server
