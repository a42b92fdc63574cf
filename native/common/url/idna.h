#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace obelin::url::detail {

// UTS #46 ToASCII as URLs use it (non-transitional, no STD3 rules, no DNS
// length check); nullopt when the domain is not valid.
std::optional<std::string> domainToAscii(std::string_view domain);

}  // namespace obelin::url::detail
