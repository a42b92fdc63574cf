#pragma once

#include "store/file_store.h"
#include "store/sqlite/database.h"

namespace obelin::server {

class SqliteFileStore final : public FileStore {
 public:
  explicit SqliteFileStore(Db& db) : db_(db) {}

  std::optional<FileRecord> file(const std::string& id) override;
  std::optional<Bytes> data(const std::string& id) override;
  void insert(const FileRecord& f, const Bytes& data) override;
  void remove(const std::string& id) override;
  void removeForItem(const std::string& itemId) override;
  std::int64_t usedBy(const std::string& accountId) override;

 private:
  Db& db_;
};

}  // namespace obelin::server
