#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace obelin::native_messaging {

// "chrome-extension://" + 32 letters a to p + "/", with the id in `allowedIds`.
bool isAllowedOrigin(std::string_view origin, const std::vector<std::string>& allowedIds);

}  // namespace obelin::native_messaging
