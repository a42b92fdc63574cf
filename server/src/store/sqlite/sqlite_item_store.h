/*
 * Declares the SQLite implementation of ItemStore. Its one piece of state is a borrowed
 * connection, which SqliteStore also hands to its sibling stores, so their calls can fall within
 * the same transaction.
 */
#pragma once

#include "store/item_store.h"
#include "store/sqlite/database.h"

namespace obelin::server {

class SqliteItemStore final : public ItemStore {
 public:
  explicit SqliteItemStore(Db& db) : db_(db) {}

  std::optional<ItemRecord> item(const std::string& id, const std::string& forAccount) override;
  void insert(const ItemRecord& item) override;
  void update(const ItemRecord& item) override;
  std::int64_t announce(const std::string& itemId, const std::string& vaultId,
                        const std::string& accountId) override;
  void refeedVault(const std::string& vaultId, const std::string& accountId) override;
  FeedPage page(const std::string& accountId, std::int64_t since, std::int64_t limit) override;
  std::vector<std::pair<std::string, std::int64_t>> liveVersions(
      const std::string& vaultId) override;

 private:
  // Not owned: the Db must outlive this store. SqliteStore ensures that by declaring its Db before
  // the stores.
  Db& db_;
};

}  // namespace obelin::server
