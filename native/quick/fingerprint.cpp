/*
 * Computes a keyed 64-bit fingerprint of a text with OpenSSL's SipHash, and draws the random keys
 * for it. Values can be compared only when they were made with the same key pair. Both functions
 * throw when OpenSSL fails, so a caller never gets a partial key or hash.
 */
#include "fingerprint.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <cstring>
#include <stdexcept>

namespace obelin::quick {

FingerprintKeys newFingerprintKeys() {
  FingerprintKeys keys{};
  if (RAND_bytes(reinterpret_cast<unsigned char*>(keys.data()), sizeof keys) != 1) {
    throw std::runtime_error("no random bytes for the clipboard fingerprint keys");
  }
  return keys;
}

std::uint64_t fingerprint(const FingerprintKeys& keys, std::string_view text) {
  // Owns both OpenSSL objects, so the throws below release them too; the free functions accept
  // null.
  struct Mac {
    EVP_MAC* mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
    EVP_MAC_CTX* ctx = mac ? EVP_MAC_CTX_new(mac) : nullptr;
    ~Mac() {
      EVP_MAC_CTX_free(ctx);
      EVP_MAC_free(mac);
    }
  } m;
  if (!m.ctx) throw std::runtime_error("SipHash is missing from OpenSSL");

  // SipHash's key is k0 then k1, each little-endian.
  unsigned char key[16];
  // Shifting fixes the byte order on any machine: keys[0] = 0x0102 gives key[0] = 0x02 and key[1]
  // = 0x01.
  for (int i = 0; i < 8; ++i) {
    key[i] = static_cast<unsigned char>(keys[0] >> (8 * i));
    key[8 + i] = static_cast<unsigned char>(keys[1] >> (8 * i));
  }
  unsigned cRounds = 1, dRounds = 3;
  std::size_t size = 8;
  const OSSL_PARAM params[] = {
      OSSL_PARAM_construct_size_t(OSSL_MAC_PARAM_SIZE, &size),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &cRounds),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &dRounds),
      OSSL_PARAM_construct_end(),
  };
  const unsigned char terminator = 0xFF;
  unsigned char out[8];
  std::size_t written = 0;
  if (EVP_MAC_init(m.ctx, key, sizeof key, params) != 1 ||
      EVP_MAC_update(m.ctx, reinterpret_cast<const unsigned char*>(text.data()), text.size()) !=
          1 ||
      EVP_MAC_update(m.ctx, &terminator, 1) != 1 ||
      EVP_MAC_final(m.ctx, out, &written, sizeof out) != 1 || written != sizeof out) {
    throw std::runtime_error("SipHash failed");
  }
  OPENSSL_cleanse(key, sizeof key);
  std::uint64_t value = 0;
  // Read back little-endian: out starting 0x01, 0x02 with zeros after it gives 0x0201.
  for (int i = 0; i < 8; ++i) value |= std::uint64_t{out[i]} << (8 * i);
  return value;
}

}  // namespace obelin::quick
