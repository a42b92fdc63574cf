/*
 * Wraps OpenSSL's digest, MAC and random calls and builds UUIDs and tokens on top of them. Both
 * kinds of identifier draw on randomBytes, which throws when the random source fails, so a caller
 * gets full-strength bytes or an exception. tokenHash digests the token's text, not the 32 bytes
 * behind it.
 */
#include "crypto/hashing.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/rand.h>

#include <stdexcept>

namespace obelin::server {

Bytes sha256(const Bytes& data) {
  Bytes out(32);
  unsigned int len = 0;
  EVP_Digest(data.data(), data.size(), out.data(), &len, EVP_sha256(), nullptr);
  return out;
}

Bytes sha256(std::string_view data) {
  return sha256(toBytes(data));
}

Bytes hmac(std::string_view digest, const Bytes& key, const Bytes& data) {
  // Any name other than "SHA1" selects SHA-256, without an error.
  const EVP_MD* md = digest == "SHA1" ? EVP_sha1() : EVP_sha256();
  Bytes out(EVP_MAX_MD_SIZE);
  unsigned int len = 0;
  HMAC(md, key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.data(), &len);
  out.resize(len);
  return out;
}

bool constantTimeEqual(const Bytes& a, const Bytes& b) {
  // CRYPTO_memcmp reads the same count from both sides, so the lengths must match first.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

Bytes randomBytes(std::size_t count) {
  Bytes out(count);
  if (RAND_bytes(out.data(), static_cast<int>(count)) != 1) {
    throw std::runtime_error("random source failed");
  }
  return out;
}

std::string newUuid() {
  auto b = randomBytes(16);
  // Sets the version nibble to 4; the next line sets the variant bits to 10, so the fourth group
  // starts with 8, 9, a or b.
  b[6] = static_cast<std::uint8_t>((b[6] & 0x0f) | 0x40);
  b[8] = static_cast<std::uint8_t>((b[8] & 0x3f) | 0x80);
  const auto h = hex(b);
  return h.substr(0, 8) + "-" + h.substr(8, 4) + "-" + h.substr(12, 4) + "-" + h.substr(16, 4) +
         "-" + h.substr(20);
}

bool isUuid(std::string_view text) {
  if (text.size() != 36) return false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
      return false;
    }
  }
  return true;
}

std::string newToken() {
  return base64url(randomBytes(32));
}

std::string tokenHash(std::string_view token) {
  return hex(sha256(token));
}

}  // namespace obelin::server
