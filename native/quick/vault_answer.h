#pragma once

// Reading secrets out of a vault answer: each taken string is moved into a
// SecretString, and everything left in the answer is wiped before release.

#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>

#include "secure_buffer.h"

namespace obelin::quick {

// The member as a secret when it is a non-empty string; an empty string is wiped.
std::optional<SecretString> takeSecret(nlohmann::json& answer, std::string_view key);

// Overwrites every string in the value with zeros.
void wipeJson(nlohmann::json& value);

// A JSON answer that is wiped when it goes out of scope.
class WipedAnswer {
 public:
  explicit WipedAnswer(nlohmann::json&& answer) : value(std::move(answer)) {}
  WipedAnswer(const WipedAnswer&) = delete;
  WipedAnswer& operator=(const WipedAnswer&) = delete;
  ~WipedAnswer() { wipeJson(value); }

  nlohmann::json value;
};

}  // namespace obelin::quick
