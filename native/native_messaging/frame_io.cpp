/*
 * Reads and writes length-prefixed JSON frames on a blocking descriptor, with one size limit for
 * both directions. A read gives a body, a clean end or an error, so the caller can tell input that
 * closed between frames from input cut off inside one.
 */
#include "frame_io.h"

#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>

namespace obelin::native_messaging {

namespace {

// Bytes read before the end of input, or -1 on a read error.
long readFully(int fd, std::uint8_t* into, std::size_t size) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd, into + done, size - done);
    // A signal that arrives before any byte is no failure; the same read is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  return static_cast<long>(done);
}

}  // namespace

FrameRead readFrame(int fd) {
  std::array<std::uint8_t, 4> prefix{};
  const long got = readFully(fd, prefix.data(), prefix.size());
  if (got < 0) return InputError{std::strerror(errno)};
  if (got == 0) return InputEnded{};
  if (got < 4) return InputError{"input ended inside a frame"};
  // Lowest byte first: 2C 01 00 00 gives 0x2C + (1 << 8) = 300.
  const std::uint32_t length = std::uint32_t(prefix[0]) | std::uint32_t(prefix[1]) << 8 |
                               std::uint32_t(prefix[2]) << 16 | std::uint32_t(prefix[3]) << 24;
  // Checked before the allocation, since a prefix can claim almost 4 GiB.
  if (length > kMaxFrameBytes) return InputError{"frame too large"};
  SecureBytes body(length);
  const long read = readFully(fd, body.data(), body.size());
  if (read < 0) return InputError{std::strerror(errno)};
  if (static_cast<std::size_t>(read) < body.size()) return InputError{"input ended inside a frame"};
  return body;
}

std::expected<SecureBytes, std::string> encodeFrame(const nlohmann::json& message) {
  // The replace handler substitutes invalid UTF-8, where the default one would throw.
  std::string text = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  if (text.size() > kMaxFrameBytes) {
    wipe(text);
    return std::unexpected("message too large for the browser");
  }
  const auto length = static_cast<std::uint32_t>(text.size());
  SecureBytes frame;
  frame.reserve(4 + text.size());
  for (int shift = 0; shift < 32; shift += 8) {
    frame.push_back(static_cast<std::uint8_t>(length >> shift));
  }
  frame.insert(frame.end(), text.begin(), text.end());
  // The plain string is a second copy of the message, so it is wiped here as on the early return.
  wipe(text);
  return frame;
}

}  // namespace obelin::native_messaging
