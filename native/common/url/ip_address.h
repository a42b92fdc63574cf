#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace obelin::url::detail {

using Ipv6Address = std::array<std::uint16_t, 8>;

// True when the last dot-separated label looks numeric, so the host must be
// read as an IPv4 address ("0x7f.1", "example.123").
bool endsInNumber(std::string_view domain);

// Accepts the forms browsers accept: one to four parts, each decimal, octal
// (leading 0) or hexadecimal (0x), the last part filling the remaining bytes.
std::optional<std::uint32_t> parseIpv4(std::string_view input);
std::string serializeIpv4(std::uint32_t address);

// The text between the brackets.
std::optional<Ipv6Address> parseIpv6(std::string_view input);
// Lower-case hex, the first longest run of two or more zero pieces as "::".
std::string serializeIpv6(const Ipv6Address& address);

}  // namespace obelin::url::detail
