#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "api_error.h"
#include "service/context.h"

namespace obelin::server {

struct ItemWrite {
  std::string id;
  std::string vaultId;  // create only
  std::string encOverview;
  std::string encDetails;
  std::optional<std::int64_t> expectedVersion;
  std::optional<std::int64_t> vaultKeyVersion;
};

struct Created {
  nlohmann::json row;
  bool fresh = true;  // false when a repeated create found the same item
};

// Item writes with optimistic versions, and the per-account change feed.
class ItemService {
 public:
  explicit ItemService(Context& ctx) : ctx_(ctx) {}

  Result<nlohmann::json> feed(const Caller& c, std::int64_t since);
  Result<Created> create(const Caller& c, const ItemWrite& w);
  Result<nlohmann::json> update(const Caller& c, const ItemWrite& w);
  Result<nlohmann::json> remove(const Caller& c, const std::string& id,
                                std::int64_t expectedVersion, bool purge);

 private:
  Context& ctx_;
};

}  // namespace obelin::server
