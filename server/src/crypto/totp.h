#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "crypto/encoding.h"

namespace obelin::server::totp {

// RFC 6238 with SHA-1, 6 digits and 30-second steps, the form authenticator apps expect.
std::string code(const Bytes& secret, std::int64_t step, int digits = 6);
std::int64_t stepAt(std::int64_t unixSeconds);
// The matching step within one step either side, or nothing.
std::optional<std::int64_t> matchingStep(const Bytes& secret, const std::string& code,
                                         std::int64_t unixSeconds);

// Authenticator secrets travel in base32, which lives with the other encodings.
using server::base32;
using server::fromBase32;

}  // namespace obelin::server::totp
