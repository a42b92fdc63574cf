#pragma once

#include <string>

#include "crypto/encoding.h"

namespace obelin::server::testing {

// The client half of the SRP exchange, for tests and benchmarks only.
struct SrpClientSession {
  Bytes a;
  Bytes A;
};

SrpClientSession srpClientStart();

struct SrpClientProof {
  Bytes M1;
  Bytes M2;
};

// x is the client's private value; the server never sees it.
SrpClientProof srpClientProof(const SrpClientSession& s, const Bytes& x, const Bytes& B,
                              const std::string& identity, const Bytes& salt);

}  // namespace obelin::server::testing
