/*
 * Derives one-time codes from a shared secret and a time step, and checks a given code against the
 * steps around the current time. matchingStep returns the step that matched, not just a yes.
 */
#include "crypto/totp.h"

#include <openssl/crypto.h>

#include "crypto/hashing.h"

namespace obelin::server::totp {

std::string code(const Bytes& secret, std::int64_t step, int digits) {
  Bytes counter(8);
  auto value = static_cast<std::uint64_t>(step);
  // Big-endian: step 1 becomes seven zero bytes and then 1.
  for (int i = 7; i >= 0; --i) {
    counter[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value & 0xff);
    value >>= 8;
  }
  const auto mac = hmac("SHA1", secret, counter);
  // The offset is 0 to 15, so offset + 3 is at most 18, inside the 20 bytes of SHA-1.
  const std::size_t offset = mac.back() & 0x0f;
  const std::uint32_t binary = ((std::uint32_t{mac[offset]} & 0x7f) << 24) |
                               (std::uint32_t{mac[offset + 1]} << 16) |
                               (std::uint32_t{mac[offset + 2]} << 8) | mac[offset + 3];
  std::uint32_t mod = 1;
  for (int i = 0; i < digits; ++i) mod *= 10;
  auto text = std::to_string(binary % mod);
  // Restores leading zeros: 42 becomes "000042".
  return std::string(static_cast<std::size_t>(digits) - text.size(), '0') + text;
}

std::int64_t stepAt(std::int64_t unixSeconds) {
  return unixSeconds / 30;
}

std::optional<std::int64_t> matchingStep(const Bytes& secret, const std::string& given,
                                         std::int64_t unixSeconds) {
  // The comparison below reads six bytes of the given text, so its length must be settled first.
  if (given.size() != 6) return std::nullopt;
  const auto now = stepAt(unixSeconds);
  for (const std::int64_t step : {now - 1, now, now + 1}) {
    const auto expected = code(secret, step);
    if (CRYPTO_memcmp(expected.data(), given.data(), expected.size()) == 0) return step;
  }
  return std::nullopt;
}

}  // namespace obelin::server::totp
