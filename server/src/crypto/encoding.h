#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace obelin::server {

using Bytes = std::vector<std::uint8_t>;

// Base64url without padding; decoding accepts padding and refuses anything else.
std::string base64url(const Bytes& bytes);
std::optional<Bytes> fromBase64url(std::string_view text);
bool isBase64url(std::string_view text);

// RFC 4648 base32 alphabet without padding (authenticator-app secrets).
std::string base32(const Bytes& bytes);
std::optional<Bytes> fromBase32(const std::string& text);

std::string hex(const Bytes& bytes);

Bytes toBytes(std::string_view text);

// Overwrites a buffer that held a secret before it is released.
void wipe(Bytes& bytes);
void wipe(std::string& text);

}  // namespace obelin::server
