#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace obelin::quick {

using FingerprintKeys = std::array<std::uint64_t, 2>;

// Two 64-bit keys from the secure generator, drawn once per process.
FingerprintKeys newFingerprintKeys();

// SipHash-1-3 over the text's UTF-8 bytes and one byte 0xFF. Compared only
// within one process, so the keys never leave it.
std::uint64_t fingerprint(const FingerprintKeys& keys, std::string_view text);

}  // namespace obelin::quick
