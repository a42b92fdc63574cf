/*
 * Lifts single strings out of a JSON answer as secrets and zeroes strings in place, so a value
 * read once does not stay readable in the tree.
 */
#include "vault_answer.h"

namespace obelin::quick {

std::optional<SecretString> takeSecret(nlohmann::json& answer, std::string_view key) {
  if (!answer.is_object()) return std::nullopt;
  auto it = answer.find(key);
  if (it == answer.end() || !it->is_string()) return std::nullopt;
  auto& text = it->get_ref<std::string&>();
  if (text.empty()) {
    wipe(text);
    return std::nullopt;
  }
  // Copied, not moved, so the original characters stay where the wipe can reach them.
  SecretString secret{std::string(text)};
  wipe(text);
  return secret;
}

void wipeJson(nlohmann::json& value) {
  if (value.is_string()) {
    wipe(value.get_ref<std::string&>());
  } else if (value.is_structured()) {
    for (auto& member : value) wipeJson(member);
  }
}

}  // namespace obelin::quick
