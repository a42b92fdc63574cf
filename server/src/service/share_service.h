#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "api_error.h"
#include "service/context.h"

namespace obelin::server {

struct NewShare {
  std::string id;
  std::string vaultId;
  std::string itemId;
  std::string ciphertext;
  std::int64_t expiresIn = 0;
  std::optional<std::int64_t> maxViews;
};

// Share links: the owner's list, and the counted view that the share page makes.
class ShareService {
 public:
  explicit ShareService(Context& ctx) : ctx_(ctx) {}

  Result<nlohmann::json> create(const Caller& c, const NewShare& s);
  Result<nlohmann::json> list(const Caller& c);
  Result<nlohmann::json> revoke(const Caller& c, const std::string& id);
  Result<nlohmann::json> view(const std::string& token);

 private:
  Context& ctx_;
};

}  // namespace obelin::server
