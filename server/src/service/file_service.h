/*
 * Declares the attachment service and the description that accompanies an uploaded body; the
 * service keeps only a reference to the shared Context, which must outlive it.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "api_error.h"
#include "crypto/encoding.h"
#include "service/context.h"

namespace obelin::server {

struct Upload {
  std::string id;
  std::string vaultId;
  std::string itemId;
  // Hex digest of the body; upload also uses it to recognise a repeated request.
  std::string sha256;
};

// Sealed attachments under a per-account storage quota.
class FileService {
 public:
  explicit FileService(Context& ctx) : ctx_(ctx) {}

  Result<std::pair<int, nlohmann::json>> upload(const Caller& c, const Upload& u,
                                                const std::string& body);
  Result<Bytes> download(const Caller& c, const std::string& id);
  Result<nlohmann::json> remove(const Caller& c, const std::string& id);

 private:
  Context& ctx_;
};

}  // namespace obelin::server
