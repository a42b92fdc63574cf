#pragma once

#include <optional>
#include <string>

#include "crypto/encoding.h"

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
  virtual ~FileStore() = default;

  virtual std::optional<FileRecord> file(const std::string& id) = 0;
  virtual std::optional<Bytes> data(const std::string& id) = 0;
  virtual void insert(const FileRecord& f, const Bytes& data) = 0;
  virtual void remove(const std::string& id) = 0;
  virtual void removeForItem(const std::string& itemId) = 0;
  virtual std::int64_t usedBy(const std::string& accountId) = 0;
};

}  // namespace obelin::server
