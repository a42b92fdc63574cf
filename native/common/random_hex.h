#pragma once

// Random identifiers and secrets as lower-case hexadecimal text.

#include <cstddef>
#include <span>
#include <string>

namespace obelin {

// `byteCount` bytes from the system's secure generator, two digits each.
// Throws when the generator fails: nothing may go on without randomness.
std::string randomHex(std::size_t byteCount);

std::string toHex(std::span<const unsigned char> bytes);

}  // namespace obelin
