#pragma once

#include <optional>
#include <string>
#include <vector>

#include "store/database.h"

namespace obelin::server {

struct ShareRecord {
  std::string id;
  std::string accountId;
  std::string vaultId;
  std::string itemId;
  std::string ciphertext;
  std::int64_t expiresAt = 0;
  std::optional<std::int64_t> maxViews;
  std::int64_t views = 0;
  std::int64_t createdAt = 0;
};

// Share links: the sealed copy, its limits, and the hash of the token that opens it.
class ShareStore {
 public:
  explicit ShareStore(Db& db) : db_(db) {}

  bool exists(const std::string& id);
  void insert(const ShareRecord& s, const std::string& tokenHash);
  std::vector<ShareRecord> forAccount(const std::string& accountId);
  bool remove(const std::string& accountId, const std::string& id);
  std::optional<ShareRecord> byTokenHash(const std::string& tokenHash);
  void countView(const std::string& id);

 private:
  Db& db_;
};

}  // namespace obelin::server
