#pragma once

#include <string>
#include <string_view>

namespace obelin::url::detail {

// RFC 3492 Punycode of one label, without the "xn--" prefix.
std::string punycodeEncode(std::u32string_view label);

}  // namespace obelin::url::detail
