/*
 * Checks an origin's exact shape, then looks its id up in the allowed list.
 */
#include "extension_origin.h"

#include <algorithm>

namespace obelin::native_messaging {

bool isAllowedOrigin(std::string_view origin, const std::vector<std::string>& allowedIds) {
  constexpr std::string_view kPrefix = "chrome-extension://";
  // 33 is the 32-letter id plus the closing slash; the length test also keeps back() off an empty
  // view.
  if (origin.size() != kPrefix.size() + 33 || !origin.starts_with(kPrefix) ||
      origin.back() != '/') {
    return false;
  }
  const std::string_view id = origin.substr(kPrefix.size(), 32);
  if (!std::ranges::all_of(id, [](char c) { return c >= 'a' && c <= 'p'; })) return false;
  return std::ranges::find(allowedIds, id) != allowedIds.end();
}

}  // namespace obelin::native_messaging
