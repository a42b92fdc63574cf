/**
 * Known-answer tests of every primitive the engine relies on, run once at start. A
 * platform whose cryptography gives wrong answers must never be trusted with a vault.
 */
import { bigIntToBytes, bytesToBigInt, mod, modPow } from "./bigint";
import { bytesEqual, concatBytes } from "./bytes";
import { fromHex, toHex, utf8 } from "./encoding";
import * as realPrimitives from "./primitives";
import { pad, SRP_G, SRP_N } from "./srp-group";
import { srpClientProof, srpVerifier } from "./srp-client";

export type CryptoPrimitives = typeof realPrimitives;

export interface SelfTestReport {
  ok: boolean;
  /** names of the checks that failed */
  failures: string[];
}

type Check = (p: CryptoPrimitives) => Promise<boolean>;

const hex = (parts: string) => fromHex(parts.replace(/\s/g, ""));

// RFC 5903, section 8.1 (ECDH on P-256), as PKCS#8 and SPKI.
const P256_I_PKCS8 = hex(
  "308187020100301306072a8648ce3d020106082a8648ce3d030107046d306b0201010420c88f01f510d9ac3f70a292daa2316de5" +
    "44e9aab8afe84049c62a9c57862d1433a14403420004dad0b65394221cf9b051e1feca5787d098dfe637fc90b9ef945d0c3772581180" +
    "5271a0461cdb8252d61f1c456fa3e59ab1f45b33accf5f58389e0577b8990bb3",
);
const P256_I_SPKI = hex(
  "3059301306072a8648ce3d020106082a8648ce3d03010703420004dad0b65394221cf9b051e1feca5787d098dfe637fc90b9ef945d0c37" +
    "725811805271a0461cdb8252d61f1c456fa3e59ab1f45b33accf5f58389e0577b8990bb3",
);
const P256_R_SPKI = hex(
  "3059301306072a8648ce3d020106082a8648ce3d03010703420004d12dfb5289c8d4f81208b70270398c342296970a0bccb74c736fc755" +
    "4494bf6356fbf3ca366cc23e8157854c13c58d6aac23f046ada30f8353e74f33039872ab",
);
const P256_SHARED = "d6840f6b42f6edafd13116e0e12565202fef8e9ece7dce03812464d04b9442de";

// RFC 5054, Appendix B: v = g^x mod N in the 1024-bit group.
const SRP_1024_N = BigInt(
  "0xEEAF0AB9ADB38DD69C33F80AFA8FC5E86072618775FF3C0B9EA2314C9C256576D674DF7496EA81D3383B4813D692C6E0E0D5D8E250B98BE48E495C1D6089DAD1" +
    "5DC7D7B46154D6B6CE8EF4AD69B15D4982559B297BCF1885C529F566660E57EC68EDBC3C05726CC02FD4CBF4976EAA9AFD5138FE8376435B9FC61D2FC0EB06E3",
);
const SRP_1024_X = BigInt("0x94B7555AABE9127CC58CCF4993DB6CF84D16C124");
const SRP_1024_V =
  "7e273de8696ffc4f4e337d05b4b375beb0dde1569e8fa00a9886d8129bada1f1822223ca1a605b530e379ba4729fdc59f105b4787e5186f5c671085a1447b52a" +
  "48cf1970b4fb6f8400bbf4cebfbb168152e08ab5ea53d15c1aff87b2b9da6e04e058ad51cc72bfc9033b564e26480d78e955a5e29e7ab245db2be315e2099afb";

async function aesGcmKnownAnswer(p: CryptoPrimitives): Promise<boolean> {
  // McGrew and Viega, GCM test case 14: zero key, IV and block.
  const key = await p.importAesKey(new Uint8Array(32));
  const sealed = await p.aesGcmEncrypt(key, new Uint8Array(12), new Uint8Array(16));
  if (toHex(sealed) !== "cea7403d4d606b6e074ec5d3baf39d18d0d1c8a799996bf0265b98b5d48ab919")
    return false;
  const opened = await p.aesGcmDecrypt(key, new Uint8Array(12), sealed);
  if (!bytesEqual(opened, new Uint8Array(16))) return false;
  const forged = sealed.slice();
  forged[forged.length - 1] = (forged[forged.length - 1] ?? 0) ^ 1;
  try {
    await p.aesGcmDecrypt(key, new Uint8Array(12), forged);
    return false;
  } catch {
    return true;
  }
}

/** The client's secret must equal what a server computes from the verifier. */
async function srpAgreement(): Promise<boolean> {
  const x = 0x1234567890abcdefn;
  const a = 0x0fedcba987654321n;
  const b = 0x1122334455667788n;
  const v = bytesToBigInt(srpVerifier(x));
  const k = bytesToBigInt(await realPrimitives.sha256(concatBytes(pad(SRP_N), pad(SRP_G))));
  const A = modPow(SRP_G, a, SRP_N);
  const B = mod(k * v + modPow(SRP_G, b, SRP_N), SRP_N);
  const u = bytesToBigInt(await realPrimitives.sha256(concatBytes(pad(A), pad(B))));
  const serverS = modPow(mod(A * modPow(v, u, SRP_N), SRP_N), b, SRP_N);
  const proof = await srpClientProof({
    a,
    x,
    A: bigIntToBytes(A),
    B: bigIntToBytes(B),
    identity: "self-test",
    salt: new Uint8Array(16),
  });
  return bytesEqual(proof.K, await realPrimitives.sha256(pad(serverS)));
}

const CHECKS: Record<string, Check> = {
  "SHA-256": async (p) =>
    toHex(await p.sha256(utf8("abc"))) ===
    "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad",
  // RFC 4231 test case 2 and RFC 2202 test case 2
  "HMAC-SHA-256": async (p) =>
    toHex(await p.hmac("SHA-256", utf8("Jefe"), utf8("what do ya want for nothing?"))) ===
    "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843",
  "HMAC-SHA-1": async (p) =>
    toHex(await p.hmac("SHA-1", utf8("Jefe"), utf8("what do ya want for nothing?"))) ===
    "effcdf6ae5eb2fa2d27416d5f184df9c259a7c79",
  PBKDF2: async (p) =>
    toHex(await p.pbkdf2Sha256(utf8("password"), utf8("salt"), 2, 32)) ===
    "ae4d0c95af6b46d32d0adff928f06dd02a303f8ef3c251dfd6e2d85a95474c43",
  // RFC 5869 A.1
  HKDF: async (p) =>
    toHex(
      await p.hkdfSha256(
        hex("0b".repeat(22)),
        hex("000102030405060708090a0b0c"),
        hex("f0f1f2f3f4f5f6f7f8f9"),
        42,
      ),
    ) === "3cb25f25faacd57a90434f64d0362f2a2d2d0a90cf1a5a4c5db02d56ecc4c5bf34007208d5b887185865",
  "AES-256-GCM": aesGcmKnownAnswer,
  "ECDH P-256": async (p) =>
    bytesEqual(await p.p256PublicFromPrivate(P256_I_PKCS8), P256_I_SPKI) &&
    toHex(await p.p256SharedSecret(P256_I_PKCS8, P256_R_SPKI)) === P256_SHARED,
  // RFC 8032 section 7.1, test 1
  Ed25519: async (p) =>
    toHex(
      await p.ed25519PublicFromSeed(
        hex("9d61b19deffd5a60ba844af492ec2cc44449c5697b326919703bac031cae7f60"),
      ),
    ) === "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a",
  "SRP arithmetic": () =>
    Promise.resolve(toHex(bigIntToBytes(modPow(2n, SRP_1024_X, SRP_1024_N))) === SRP_1024_V),
  "SRP agreement": srpAgreement,
  "random source": (p) => Promise.resolve(!bytesEqual(p.randomBytes(32), p.randomBytes(32))),
};

export async function runCryptoSelfTests(
  primitives: CryptoPrimitives = realPrimitives,
): Promise<SelfTestReport> {
  const failures: string[] = [];
  for (const [name, check] of Object.entries(CHECKS)) {
    let passed: boolean;
    try {
      passed = await check(primitives);
    } catch {
      passed = false;
    }
    if (!passed) failures.push(name);
  }
  return { ok: failures.length === 0, failures };
}
