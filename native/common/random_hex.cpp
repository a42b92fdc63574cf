/*
 * Fills a buffer from OpenSSL's generator, turns it into hex text and wipes the raw bytes before
 * their memory is released.
 */
#include "random_hex.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace obelin {

std::string toHex(std::span<const unsigned char> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const unsigned char b : bytes) {
    // The high nibble goes first: 0x0A becomes "0a".
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0x0F]);
  }
  return out;
}

std::string randomHex(std::size_t byteCount) {
  std::vector<unsigned char> bytes(byteCount);
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) {
    throw std::runtime_error("the system's random generator failed");
  }
  std::string hex = toHex(bytes);
  // A plain memset could be optimised away, as nothing reads the buffer again.
  OPENSSL_cleanse(bytes.data(), bytes.size());
  return hex;
}

}  // namespace obelin
