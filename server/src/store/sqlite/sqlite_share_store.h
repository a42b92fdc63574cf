/*
 * Declares the SQLite implementation of ShareStore. Owners reach shares by account and id,
 * recipients by token hash alone.
 */
#pragma once

#include "store/share_store.h"
#include "store/sqlite/database.h"

namespace obelin::server {

class SqliteShareStore final : public ShareStore {
 public:
  explicit SqliteShareStore(Db& db) : db_(db) {}

  // Looks across all accounts, so it can tell whether an id is already taken.
  bool exists(const std::string& id) override;
  void insert(const ShareRecord& s, const std::string& tokenHash) override;
  std::vector<ShareRecord> forAccount(const std::string& accountId) override;
  bool remove(const std::string& accountId, const std::string& id) override;
  std::optional<ShareRecord> byTokenHash(const std::string& tokenHash) override;
  void countView(const std::string& id) override;

 private:
  Db& db_;
};

}  // namespace obelin::server
