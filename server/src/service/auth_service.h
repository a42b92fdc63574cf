#pragma once

#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>

#include "api_error.h"
#include "crypto/encoding.h"
#include "service/context.h"

namespace obelin::server {

enum class Need { Access, Fresh, Recovery };

struct SignInRequest {
  std::string email;
  std::string A;        // base64url
  std::string address;  // the client's, for the attempt limits
};

struct FinishRequest {
  std::string challengeId;
  std::string M1;
  std::optional<std::string> deviceToken;
  std::string deviceName;
};

// SRP sign-in with the password or the recovery code, second-factor demands, and the
// bearer sessions that result.
class AuthService {
 public:
  explicit AuthService(Context& ctx) : ctx_(ctx) {}

  Result<nlohmann::json> start(const SignInRequest& r, bool recovery);
  Result<nlohmann::json> finish(const FinishRequest& r, bool recovery);
  Result<nlohmann::json> sendSignInCode(const std::string& mfaToken);
  Result<nlohmann::json> verify(const std::string& mfaToken, const std::string& method,
                                const std::string& code, bool trust,
                                const std::optional<std::string>& deviceName);

  Result<Caller> authenticate(const std::string& bearer, Need need);
  Result<nlohmann::json> logout(const Caller& caller,
                                const std::optional<std::string>& deviceToken);

  // Opens a session inside the caller's transaction and returns `accessToken`/`recoveryToken`
  // and `expiresAt`.
  nlohmann::json openSession(const std::string& accountId, const std::string& kind,
                             const std::string& deviceName);

 private:
  struct Challenge {
    std::string accountId;
    bool recovery = false;
    Bytes A, B, b, verifier, salt;
    std::int64_t expiresAt = 0;
    std::string attemptKey;  // e-mail and client address whose failures slow the next try
  };
  struct PendingFactor {
    std::string accountId;
    bool recovery = false;
    std::string deviceName;
    std::int64_t expiresAt = 0;
    int attempts = 0;
    std::string smsCodeHash;
    std::int64_t smsSentAt = 0;
  };

  Result<nlohmann::json> grant(const std::string& accountId, bool recovery,
                               const std::string& deviceName);
  void sweep(std::int64_t now);

  Context& ctx_;
  std::mutex mutex_;
  std::unordered_map<std::string, Challenge> challenges_;
  std::unordered_map<std::string, PendingFactor> pending_;
};

}  // namespace obelin::server
