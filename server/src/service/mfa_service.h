/*
 * Declares the service that manages an account's second factors. A begin call must come before
 * confirm for the same method, and both go through the pending setup kept in the store.
 */
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "api_error.h"
#include "service/context.h"

namespace obelin::server {

struct ConfirmRequest {
  std::string code;
  // Unless the client turns this off, a successful confirm also returns a token that marks the
  // device as trusted.
  bool trustDevice = true;
  std::string deviceName;
};

// Turning second factors on and off, and backup codes.
class MfaService {
 public:
  explicit MfaService(Context& ctx) : ctx_(ctx) {}

  Result<nlohmann::json> status(const Caller& c);
  Result<nlohmann::json> beginTotp(const Caller& c);
  Result<nlohmann::json> beginSms(const Caller& c, const std::string& phone);
  Result<nlohmann::json> confirm(const Caller& c, const std::string& method,
                                 const ConfirmRequest& r);
  Result<nlohmann::json> disable(const Caller& c, const std::string& method);
  Result<nlohmann::json> regenerateBackupCodes(const Caller& c);

 private:
  Context& ctx_;
};

}  // namespace obelin::server
