/*
 * Computes a keyed proof that binds the direction, the role and both nonces to the token, and
 * offers the checks that go with it: the form of a nonce and the equality of two proofs. It keeps
 * no state, so two sides get equal proofs only from equal inputs.
 */
#include "handshake_proof.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include <array>

#include "random_hex.h"

namespace obelin::ipc {

namespace {

// The result is a view into the argument and must not outlive it; text of white space alone gives
// an empty view.
std::string_view trimmed(std::string_view text) {
  constexpr std::string_view kSpace = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(kSpace);
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(kSpace);
  return text.substr(first, last - first + 1);
}

}  // namespace

bool isValidNonce(std::string_view nonce) {
  if (nonce.size() != 64) return false;
  for (const char c : nonce) {
    const bool hex = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    if (!hex) return false;
  }
  return true;
}

std::string handshakeProof(std::string_view token, std::string_view direction,
                           std::string_view role, std::string_view clientNonce,
                           std::string_view serverNonce) {
  std::string message = "obelin-ipc-v2\n";
  message.append(direction).append("\n").append(role).append("\n");
  message.append(clientNonce).append("\n").append(serverNonce);
  // A token read from a file with a trailing line feed thus gives the same key as one held in
  // memory.
  const std::string_view key = trimmed(token);
  std::array<unsigned char, EVP_MAX_MD_SIZE> mac{};
  unsigned int macSize = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()),
       reinterpret_cast<const unsigned char*>(message.data()), message.size(), mac.data(),
       &macSize);
  std::string hex = toHex(std::span(mac.data(), macSize));
  OPENSSL_cleanse(mac.data(), mac.size());
  return hex;
}

bool proofsMatch(std::string_view a, std::string_view b) {
  // Lengths are compared first because CRYPTO_memcmp reads a.size() bytes from both sides.
  return a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

}  // namespace obelin::ipc
