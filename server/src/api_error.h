#pragma once

#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>

namespace obelin::server {

// A refusal with its HTTP status and the exact text sent in `error`; `extra` adds members
// such as `serverItem` or `restart` to the answer.
struct ApiError {
  int status = 500;
  std::string message;
  nlohmann::json extra = nlohmann::json::object();
};

template <class T>
using Result = std::expected<T, ApiError>;

inline std::unexpected<ApiError> fail(int status, std::string message,
                                      nlohmann::json extra = nlohmann::json::object()) {
  return std::unexpected(ApiError{status, std::move(message), std::move(extra)});
}

}  // namespace obelin::server
