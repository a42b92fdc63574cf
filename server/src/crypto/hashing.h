#pragma once

#include <string>
#include <string_view>

#include "crypto/encoding.h"

namespace obelin::server {

Bytes sha256(const Bytes& data);
Bytes sha256(std::string_view data);
Bytes hmac(std::string_view digest, const Bytes& key, const Bytes& data);
bool constantTimeEqual(const Bytes& a, const Bytes& b);

Bytes randomBytes(std::size_t count);
// A random UUID (version 4) in lower-case canonical form.
std::string newUuid();
bool isUuid(std::string_view text);
// A bearer secret handed to a client; only its hash is ever stored.
std::string newToken();
std::string tokenHash(std::string_view token);

}  // namespace obelin::server
