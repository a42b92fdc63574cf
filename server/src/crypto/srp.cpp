/*
 * Computes the server's side of an SRP sign-in with OpenSSL big numbers, modulo one fixed N and
 * with generator 2. serverStart makes the secret b and the public B from a verifier; once the
 * client's A is known, serverProof derives the shared key and both proofs. The caller keeps b, B,
 * the verifier and the salt between the two calls. Values cross function borders as byte strings
 * and are padded wherever both sides must hash the same width.
 */
#include "crypto/srp.h"

#include <openssl/bn.h>

#include <memory>
#include <stdexcept>

#include "crypto/hashing.h"

namespace obelin::server::srp {
namespace {

constexpr const char* kNHex =
    "AC6BDB41324A9A9BF166DE5E1389582FAF72B6651987EE07FC3192943DB56050A37329CBB4A099ED8193E0757767A1"
    "3DD52312AB4B03310DCD7F48A9DA04FD50E8083969EDB767B0CF6095179A163AB3661A05FBD5FAAAE82918A9962F0B"
    "93B855F97993EC975EEAA80D740ADBF4FF747359D041D5C33EA71D281E446B14773BCA97B43A23FB801676BD207A43"
    "6C6481F1D2B9078717461A5B9D32E688F87748544523B524B0D57D5EA77A2775D2ECFA032CFBDBF52FB3786160279"
    "004E57AE6AF874E7303CE53299CCC041C7BC308D82A5698F3A8D0C38271AE35F8E9DBFBB694B5C803D89F7AE435DE2"
    "36D525F54759B65E372FCD68EF20FA7111F9E4AFF73";

struct BnFree {
  // Zeroes the number before freeing it, since secret exponents and the shared value pass through
  // here.
  void operator()(BIGNUM* n) const { BN_clear_free(n); }
};
struct CtxFree {
  void operator()(BN_CTX* c) const { BN_CTX_free(c); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
using Ctx = std::unique_ptr<BN_CTX, CtxFree>;

Bn fresh() {
  Bn n(BN_new());
  if (!n) throw std::bad_alloc();
  return n;
}

Bn fromBytes(const Bytes& bytes) {
  Bn n(BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), nullptr));
  if (!n) throw std::bad_alloc();
  return n;
}

// Writes no leading zero bytes; zero itself becomes an empty vector.
Bytes toMinimal(const BIGNUM* n) {
  Bytes out(static_cast<std::size_t>(BN_num_bytes(n)));
  BN_bn2bin(n, out.data());
  return out;
}

const BIGNUM* N() {
  // Parsed once, on first use, and kept for the life of the process; callers must not free it.
  static const BIGNUM* value = [] {
    BIGNUM* n = nullptr;
    BN_hex2bn(&n, kNHex);
    return n;
  }();
  return value;
}

Ctx context() {
  return Ctx(BN_CTX_new());
}

// Takes pointers so that the parts aren't copied into the list; they must outlive the call.
Bytes concat(std::initializer_list<const Bytes*> parts) {
  Bytes out;
  for (const auto* p : parts) out.insert(out.end(), p->begin(), p->end());
  return out;
}

}  // namespace

Bytes pad(const Bytes& minimal) {
  // Longer input comes back unchanged, never cut.
  if (minimal.size() >= kPadLength) return minimal;
  Bytes out(kPadLength - minimal.size(), 0);
  out.insert(out.end(), minimal.begin(), minimal.end());
  return out;
}

Bytes modulus() {
  return toMinimal(N());
}

bool inGroup(const Bytes& value) {
  if (value.empty() || value.size() > kPadLength) return false;
  const auto n = fromBytes(value);
  return !BN_is_zero(n.get()) && BN_cmp(n.get(), N()) < 0;
}

Bytes modExp(const Bytes& base, const Bytes& exponent) {
  auto ctx = context();
  const auto b = fromBytes(base);
  const auto e = fromBytes(exponent);
  auto r = fresh();
  BN_mod_exp(r.get(), b.get(), e.get(), N(), ctx.get());
  return toMinimal(r.get());
}

Bytes powG(const Bytes& exponent) {
  return modExp(Bytes{2}, exponent);
}

Bytes multiplier() {
  static const Bytes k = [] {
    const auto pn = pad(modulus());
    const auto pg = pad(Bytes{2});
    return sha256(concat({&pn, &pg}));
  }();
  return k;
}

Bytes scrambler(const Bytes& A, const Bytes& B) {
  const auto pa = pad(A);
  const auto pb = pad(B);
  return sha256(concat({&pa, &pb}));
}

Bytes clientM1(const Bytes& A, const Bytes& B, const Bytes& K, const std::string& identity,
               const Bytes& salt) {
  // M1 = H(H(N) xor H(g), H(identity), salt, PAD(A), PAD(B), K). Here g is hashed as the single
  // byte 2, whereas multiplier() pads it to 256 bytes; a client must make the same distinction.
  auto hn = sha256(modulus());
  const auto hg = sha256(Bytes{2});
  for (std::size_t i = 0; i < hn.size(); ++i) hn[i] ^= hg[i];
  const auto hi = sha256(identity);
  const auto pa = pad(A);
  const auto pb = pad(B);
  return sha256(concat({&hn, &hi, &salt, &pa, &pb, &K}));
}

Bytes clientM2(const Bytes& A, const Bytes& M1, const Bytes& K) {
  const auto pa = pad(A);
  return sha256(concat({&pa, &M1, &K}));
}

ServerChallenge serverStart(const Bytes& verifier) {
  auto ctx = context();
  ServerChallenge c;
  c.b = randomBytes(32);
  const auto bn = fromBytes(c.b);
  const auto v = fromBytes(verifier);
  const auto k = fromBytes(multiplier());
  const auto g = fromBytes(Bytes{2});
  auto gb = fresh();
  auto kv = fresh();
  auto B = fresh();
  // B = k*v + g^b mod N. The k*v term ties B to the verifier.
  BN_mod_exp(gb.get(), g.get(), bn.get(), N(), ctx.get());
  BN_mod_mul(kv.get(), k.get(), v.get(), N(), ctx.get());
  BN_mod_add(B.get(), kv.get(), gb.get(), N(), ctx.get());
  c.B = toMinimal(B.get());
  return c;
}

std::optional<ServerProof> serverProof(const Bytes& A, const Bytes& B, const Bytes& b,
                                       const Bytes& verifier, const std::string& identity,
                                       const Bytes& salt) {
  // With A = 0 mod N the shared value would be 0 whatever the verifier is, so a client could prove
  // itself without the password.
  if (!inGroup(A)) return std::nullopt;
  const auto uBytes = scrambler(A, B);
  auto ctx = context();
  const auto u = fromBytes(uBytes);
  // With u = 0, v^u is 1 and the verifier would drop out of the result.
  if (BN_is_zero(u.get())) return std::nullopt;
  const auto a = fromBytes(A);
  const auto v = fromBytes(verifier);
  const auto bn = fromBytes(b);
  auto vu = fresh();
  auto base = fresh();
  auto S = fresh();
  // S = (A * v^u)^b mod N. With small numbers: N = 23, v = 8, u = 2, A = 16 and b = 5 give v^u =
  // 18, base = 12 and S = 18.
  BN_mod_exp(vu.get(), v.get(), u.get(), N(), ctx.get());
  BN_mod_mul(base.get(), a.get(), vu.get(), N(), ctx.get());
  BN_mod_exp(S.get(), base.get(), bn.get(), N(), ctx.get());
  // Padding keeps K the same on both sides when S happens to start with zero bytes.
  auto sBytes = pad(toMinimal(S.get()));
  auto K = sha256(sBytes);
  wipe(sBytes);
  ServerProof proof;
  proof.M1 = clientM1(A, B, K, identity, salt);
  proof.M2 = clientM2(A, proof.M1, K);
  wipe(K);
  return proof;
}

}  // namespace obelin::server::srp
