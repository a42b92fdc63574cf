#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace obelin::ipc {

// Nonces and the token: 32 random bytes, 64 lower-case hexadecimal digits.
inline constexpr std::size_t kNonceBytes = 32;

// Exactly 64 hexadecimal digits, either letter case.
bool isValidNonce(std::string_view nonce);

// HMAC-SHA-256 keyed with the trimmed token over
// "obelin-ipc-v2\n<direction>\n<role>\n<client nonce>\n<server nonce>", in hex.
std::string handshakeProof(std::string_view token, std::string_view direction,
                           std::string_view role, std::string_view clientNonce,
                           std::string_view serverNonce);

// Same length and same bytes, compared in constant time.
bool proofsMatch(std::string_view a, std::string_view b);

}  // namespace obelin::ipc
