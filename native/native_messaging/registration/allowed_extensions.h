#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace obelin::native_messaging {

// The build's own extension id, plus the optional extra id when, trimmed, it is
// 32 letters a to p and not already listed.
std::vector<std::string> allowedExtensionIds(std::string_view ownId, std::string_view extraId);
std::vector<std::string> allowedExtensionIds();

}  // namespace obelin::native_messaging
