#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  virtual ~ItemStore() = default;

  // `seq` is the item's place in forAccount's feed, 0 when it has none.
  virtual std::optional<ItemRecord> item(const std::string& id, const std::string& forAccount) = 0;
  virtual void insert(const ItemRecord& item) = 0;
  virtual void update(const ItemRecord& item) = 0;
  // Announces the item to every member of its vault; returns the account's new seq.
  virtual std::int64_t announce(const std::string& itemId, const std::string& vaultId,
                                const std::string& accountId) = 0;
  // Puts all items of a vault into one account's feed after its current cursor.
  virtual void refeedVault(const std::string& vaultId, const std::string& accountId) = 0;
  // Entries after `since` in order, for vaults the account still belongs to and does not
  // hide by travel mode; `more` when entries beyond `limit` remain.
  virtual FeedPage page(const std::string& accountId, std::int64_t since, std::int64_t limit) = 0;
  // Live (not purged) items of a vault with their versions, for key rotation.
  virtual std::vector<std::pair<std::string, std::int64_t>> liveVersions(
      const std::string& vaultId) = 0;
};

}  // namespace obelin::server
