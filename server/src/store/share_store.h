#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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
  virtual ~ShareStore() = default;

  virtual bool exists(const std::string& id) = 0;
  virtual void insert(const ShareRecord& s, const std::string& tokenHash) = 0;
  virtual std::vector<ShareRecord> forAccount(const std::string& accountId) = 0;
  // Removes only the account's own link; says whether there was one.
  virtual bool remove(const std::string& accountId, const std::string& id) = 0;
  virtual std::optional<ShareRecord> byTokenHash(const std::string& tokenHash) = 0;
  virtual void countView(const std::string& id) = 0;
};

}  // namespace obelin::server
