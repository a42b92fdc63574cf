/*
 * Computes the client side of SRP with OpenSSL big numbers. srpClientStart draws the secret a and
 * its public value A; srpClientProof combines that same session with the server's B to get M1 to
 * send and the M2 to expect back.
 */
#include "srp_client.h"

#include <openssl/bn.h>

#include <memory>

#include "crypto/hashing.h"
#include "crypto/srp.h"

namespace obelin::server::testing {
namespace {

struct BnFree {
  void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;

Bn bn(const Bytes& b) {
  return Bn(BN_bin2bn(b.data(), static_cast<int>(b.size()), nullptr));
}

// BN_num_bytes leaves out leading zeros, so the result can be shorter than the modulus.
Bytes bytes(const BIGNUM* n) {
  Bytes out(static_cast<std::size_t>(BN_num_bytes(n)));
  BN_bn2bin(n, out.data());
  return out;
}

}  // namespace

SrpClientSession srpClientStart() {
  SrpClientSession s;
  s.a = randomBytes(32);
  s.A = srp::powG(s.a);
  return s;
}

SrpClientProof srpClientProof(const SrpClientSession& s, const Bytes& x, const Bytes& B,
                              const std::string& identity, const Bytes& salt) {
  std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> ctx(BN_CTX_new(), BN_CTX_free);
  const auto N = bn(srp::modulus());
  const auto k = bn(srp::multiplier());
  const auto u = bn(srp::scrambler(s.A, B));
  const auto gx = bn(srp::powG(x));
  const auto b = bn(B);
  const auto a = bn(s.a);
  const auto xn = bn(x);
  Bn kgx(BN_new()), base(BN_new()), ux(BN_new()), exp(BN_new()), S(BN_new());
  BN_mod_mul(kgx.get(), k.get(), gx.get(), N.get(), ctx.get());
  // S = (B - k*g^x)^(a + u*x) mod N. BN_mod_sub keeps the base from going negative when B is
  // smaller than k*g^x.
  BN_mod_sub(base.get(), b.get(), kgx.get(), N.get(), ctx.get());
  BN_mul(ux.get(), u.get(), xn.get(), ctx.get());
  BN_add(exp.get(), a.get(), ux.get());
  BN_mod_exp(S.get(), base.get(), exp.get(), N.get(), ctx.get());
  // Padding restores a fixed width; without it a shared secret with leading zeros would hash to a
  // different K.
  const auto K = sha256(srp::pad(bytes(S.get())));
  SrpClientProof p;
  p.M1 = srp::clientM1(s.A, B, K, identity, salt);
  p.M2 = srp::clientM2(s.A, p.M1, K);
  return p;
}

}  // namespace obelin::server::testing
