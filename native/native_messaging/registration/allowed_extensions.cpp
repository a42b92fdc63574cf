/*
 * Builds the list of extension ids that both the origin check and the browser manifest use, with
 * the build's own id first.
 */
#include "allowed_extensions.h"

#include <algorithm>

#include "build_config.h"

namespace obelin::native_messaging {

namespace {

bool isExtensionId(std::string_view id) {
  return id.size() == 32 && std::ranges::all_of(id, [](char c) { return c >= 'a' && c <= 'p'; });
}

std::string_view trim(std::string_view s) {
  const auto space = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  while (!s.empty() && space(s.front())) s.remove_prefix(1);
  while (!s.empty() && space(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

std::vector<std::string> allowedExtensionIds(std::string_view ownId, std::string_view extraId) {
  std::vector<std::string> ids{std::string(ownId)};
  const std::string_view extra = trim(extraId);
  // An extra id that is empty, malformed or a repeat is dropped without an error. The own id goes
  // in unchecked.
  if (isExtensionId(extra) && extra != ownId) ids.emplace_back(extra);
  return ids;
}

std::vector<std::string> allowedExtensionIds() {
  return allowedExtensionIds(build::extensionId, build::extraExtensionId);
}

}  // namespace obelin::native_messaging
