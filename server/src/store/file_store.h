#pragma once

#include <optional>
#include <string>

#include "store/database.h"

namespace obelin::server {

struct FileRecord {
  std::string id;
  std::string accountId;  // the uploader, whose quota it counts against
  std::string vaultId;
  std::string itemId;
  std::string sha256;
  std::int64_t size = 0;
};

// Sealed attachment bytes, kept as blobs beside their owner and item.
class FileStore {
 public:
  explicit FileStore(Db& db) : db_(db) {}

  std::optional<FileRecord> file(const std::string& id);
  std::optional<Bytes> data(const std::string& id);
  void insert(const FileRecord& f, const Bytes& data);
  void remove(const std::string& id);
  void removeForItem(const std::string& itemId);
  std::int64_t usedBy(const std::string& accountId);

 private:
  Db& db_;
};

}  // namespace obelin::server
