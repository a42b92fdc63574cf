#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace obelin::url::detail {

// Parses a host and returns it serialised: a lower-case domain, a dotted IPv4
// address, a bracketed IPv6 address, or for non-special schemes a
// percent-encoded opaque host. nullopt when the host is invalid.
std::optional<std::string> parseHost(std::string_view input, bool isOpaque);

}  // namespace obelin::url::detail
