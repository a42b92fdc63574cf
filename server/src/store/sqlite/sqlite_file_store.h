/*
 * Declares the SQLite file store, a thin layer over the shared Db that relies on the caller's
 * transaction for locking.
 */
#pragma once

#include "clock.h"
#include "store/file_store.h"
#include "store/sqlite/database.h"

namespace obelin::server {

class SqliteFileStore final : public FileStore {
 public:
  SqliteFileStore(Db& db, const Clock& clock) : db_(db), clock_(clock) {}

  std::optional<FileRecord> file(const std::string& id) override;
  std::optional<Bytes> data(const std::string& id) override;
  void insert(const FileRecord& f, const Bytes& data) override;
  void remove(const std::string& id) override;
  void removeForItem(const std::string& itemId) override;
  std::int64_t usedBy(const std::string& accountId) override;

 private:
  // Neither reference is owned; both objects have to outlive the store.
  Db& db_;
  const Clock& clock_;
};

}  // namespace obelin::server
