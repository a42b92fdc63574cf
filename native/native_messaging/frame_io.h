#pragma once

// Native-messaging frames: a 4-byte little-endian length, then that many
// bytes of UTF-8 JSON. Buffers are wiped when released: frames may carry
// credentials.

#include <cstddef>
#include <expected>
#include <nlohmann/json.hpp>
#include <string>
#include <variant>

#include "secure_buffer.h"

namespace obelin::native_messaging {

inline constexpr std::size_t kMaxFrameBytes = 1'048'576;

struct InputEnded {};
struct InputError {
  std::string text;
};
using FrameRead = std::variant<SecureBytes, InputEnded, InputError>;

// Blocking read of the next frame body from `fd`. The end of input before a
// length is InputEnded; inside a frame, or a failed read, InputError.
FrameRead readFrame(int fd);

// Length prefix plus compact JSON; "message too large for the browser" when
// the body is over the limit.
std::expected<SecureBytes, std::string> encodeFrame(const nlohmann::json& message);

}  // namespace obelin::native_messaging
