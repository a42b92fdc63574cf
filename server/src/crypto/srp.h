#pragma once

#include <optional>
#include <string>

#include "crypto/encoding.h"

namespace obelin::server::srp {

// SRP-6a over the 2048-bit group of RFC 5054 with SHA-256. Integers travel as
// minimal big-endian bytes; PAD widens them to the 256 bytes of N.
inline constexpr std::string_view kGroupName = "RFC5054-2048";
inline constexpr std::size_t kPadLength = 256;

Bytes pad(const Bytes& minimal);
Bytes modulus();
// True for a value in 1..N-1, the only acceptable verifiers and public values.
bool inGroup(const Bytes& value);
Bytes powG(const Bytes& exponent);
Bytes modExp(const Bytes& base, const Bytes& exponent);

struct ServerChallenge {
  Bytes b;  // secret exponent, wiped after finish
  Bytes B;
};

ServerChallenge serverStart(const Bytes& verifier);

struct ServerProof {
  Bytes M1;  // what the client must have sent
  Bytes M2;
};

// Returns nothing when A or u is degenerate; the caller refuses the sign-in then.
std::optional<ServerProof> serverProof(const Bytes& A, const Bytes& B, const Bytes& b,
                                       const Bytes& verifier, const std::string& identity,
                                       const Bytes& salt);

// Shared by client code in tests and benchmarks: k, u and the M1/M2 formulas.
Bytes multiplier();
Bytes scrambler(const Bytes& A, const Bytes& B);
Bytes clientM1(const Bytes& A, const Bytes& B, const Bytes& K, const std::string& identity,
               const Bytes& salt);
Bytes clientM2(const Bytes& A, const Bytes& M1, const Bytes& K);

}  // namespace obelin::server::srp
