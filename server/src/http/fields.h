#pragma once

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>

namespace obelin::server {

// A request member that is missing or of the wrong kind; answered with 400 by the route
// wrapper and never leaves the HTTP layer.
struct FieldError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

inline constexpr std::size_t kMaxSealedText = 64u << 20;

// Typed reading of a JSON object's members.
class Fields {
 public:
  explicit Fields(const nlohmann::json& object) : object_(object) {}

  std::string text(const char* name, std::size_t maxChars = 4096) const;
  std::optional<std::string> optText(const char* name, std::size_t maxChars = 4096) const;
  // Non-empty base64url text: sealed values, keys, proofs.
  std::string sealed(const char* name, std::size_t maxChars = kMaxSealedText) const;
  std::optional<std::string> optSealed(const char* name) const;
  std::string uuid(const char* name) const;
  std::string email(const char* name) const;
  std::string role(const char* name) const;
  std::int64_t integer(const char* name, std::int64_t min, std::int64_t max) const;
  std::optional<std::int64_t> optInteger(const char* name, std::int64_t min,
                                         std::int64_t max) const;
  bool boolean(const char* name) const;
  bool optBoolean(const char* name, bool fallback) const;
  Fields object(const char* name) const;
  const nlohmann::json& array(const char* name) const;
  bool has(const char* name) const;

 private:
  const nlohmann::json* member(const char* name) const;
  const nlohmann::json& object_;
};

std::string normaliseEmail(std::string text);
bool validEmail(const std::string& email);
std::string cleanDeviceName(const std::optional<std::string>& name);

}  // namespace obelin::server
