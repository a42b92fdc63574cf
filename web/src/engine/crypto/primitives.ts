/**
 * The one place that talks to the platform's cryptography. Everything else in the
 * engine goes through these functions, so a review of what primitives are used (and
 * how) starts and ends here; the self-test checks this same surface.
 */
import { type Bytes, wipe } from "./bytes";
import { fromBase64Url } from "./encoding";

const subtle = globalThis.crypto.subtle;

export type HashName = "SHA-1" | "SHA-256" | "SHA-512";

export function randomBytes(length: number): Bytes {
  const out = new Uint8Array(length);
  // getRandomValues refuses more than 65536 bytes per call.
  for (let offset = 0; offset < length; offset += 65536) {
    globalThis.crypto.getRandomValues(out.subarray(offset, Math.min(length, offset + 65536)));
  }
  return out;
}

export function randomUuid(): string {
  return globalThis.crypto.randomUUID();
}

export async function digest(hash: HashName, data: Bytes): Promise<Bytes> {
  return new Uint8Array(await subtle.digest(hash, data));
}

export async function sha256(data: Bytes): Promise<Bytes> {
  return digest("SHA-256", data);
}

export async function hmac(hash: HashName, key: Bytes, data: Bytes): Promise<Bytes> {
  const hmacKey = await subtle.importKey("raw", key, { name: "HMAC", hash }, false, ["sign"]);
  return new Uint8Array(await subtle.sign("HMAC", hmacKey, data));
}

export async function pbkdf2Sha256(
  password: Bytes,
  salt: Bytes,
  iterations: number,
  length: number,
): Promise<Bytes> {
  const base = await subtle.importKey("raw", password, "PBKDF2", false, ["deriveBits"]);
  const bits = await subtle.deriveBits(
    { name: "PBKDF2", hash: "SHA-256", salt, iterations },
    base,
    length * 8,
  );
  return new Uint8Array(bits);
}

export async function hkdfSha256(
  ikm: Bytes,
  salt: Bytes,
  info: Bytes,
  length: number,
): Promise<Bytes> {
  const base = await subtle.importKey("raw", ikm, "HKDF", false, ["deriveBits"]);
  const bits = await subtle.deriveBits(
    { name: "HKDF", hash: "SHA-256", salt, info },
    base,
    length * 8,
  );
  return new Uint8Array(bits);
}

/** AES-256-GCM key object; extractable only when a caller must export it again. */
export async function importAesKey(raw: Bytes, extractable = false): Promise<CryptoKey> {
  return subtle.importKey("raw", raw, { name: "AES-GCM" }, extractable, ["encrypt", "decrypt"]);
}

export async function aesGcmEncrypt(
  key: CryptoKey,
  iv: Bytes,
  plaintext: Bytes,
  aad?: Bytes,
): Promise<Bytes> {
  const params: AesGcmParams = aad
    ? { name: "AES-GCM", iv, additionalData: aad }
    : { name: "AES-GCM", iv };
  return new Uint8Array(await subtle.encrypt(params, key, plaintext));
}

/** Rejects when the tag does not authenticate. Chained rather than awaited: listings open thousands at once. */
export function aesGcmDecrypt(
  key: CryptoKey,
  iv: Bytes,
  ciphertext: Bytes,
  aad?: Bytes,
): Promise<Bytes> {
  const params: AesGcmParams = aad
    ? { name: "AES-GCM", iv, additionalData: aad }
    : { name: "AES-GCM", iv };
  return subtle.decrypt(params, key, ciphertext).then(
    (plain) => new Uint8Array(plain),
    () => {
      throw new Error("decryption failed");
    },
  );
}

const P256 = { name: "ECDH", namedCurve: "P-256" } as const;

export interface P256KeyPair {
  /** PKCS#8 DER */
  privateKey: Bytes;
  /** SPKI DER */
  publicKey: Bytes;
}

export async function generateP256KeyPair(): Promise<P256KeyPair> {
  const pair = await subtle.generateKey(P256, true, ["deriveBits"]);
  return {
    privateKey: new Uint8Array(await subtle.exportKey("pkcs8", pair.privateKey)),
    publicKey: new Uint8Array(await subtle.exportKey("spki", pair.publicKey)),
  };
}

export async function p256PublicFromPrivate(pkcs8: Bytes): Promise<Bytes> {
  const privateKey = await subtle.importKey("pkcs8", pkcs8, P256, true, ["deriveBits"]);
  const jwk = await subtle.exportKey("jwk", privateKey);
  if (jwk.x === undefined || jwk.y === undefined) throw new Error("not a P-256 private key");
  const publicKey = await subtle.importKey(
    "jwk",
    { kty: "EC", crv: "P-256", x: jwk.x, y: jwk.y },
    P256,
    true,
    [],
  );
  return new Uint8Array(await subtle.exportKey("spki", publicKey));
}

/** The 32-byte shared x coordinate of ECDH on P-256. */
export async function p256SharedSecret(ownPkcs8: Bytes, peerSpki: Bytes): Promise<Bytes> {
  const own = await subtle.importKey("pkcs8", ownPkcs8, P256, false, ["deriveBits"]);
  const peer = await subtle.importKey("spki", peerSpki, P256, false, []);
  return new Uint8Array(await subtle.deriveBits({ name: "ECDH", public: peer }, own, 256));
}

export interface Ed25519Seed {
  seed: Bytes;
  publicKey: Bytes;
}

export async function generateEd25519(): Promise<Ed25519Seed> {
  const pair = await subtle.generateKey({ name: "Ed25519" }, true, ["sign", "verify"]);
  return ed25519FromJwk(await subtle.exportKey("jwk", pair.privateKey));
}

/** The public key that belongs to a 32-byte Ed25519 seed. */
export async function ed25519PublicFromSeed(seed: Bytes): Promise<Bytes> {
  const prefix = Uint8Array.from([
    0x30, 0x2e, 0x02, 0x01, 0x00, 0x30, 0x05, 0x06, 0x03, 0x2b, 0x65, 0x70, 0x04, 0x22, 0x04, 0x20,
  ]);
  const pkcs8 = new Uint8Array(prefix.length + seed.length);
  pkcs8.set(prefix);
  pkcs8.set(seed, prefix.length);
  try {
    const key = await subtle.importKey("pkcs8", pkcs8, { name: "Ed25519" }, true, ["sign"]);
    return ed25519FromJwk(await subtle.exportKey("jwk", key)).publicKey;
  } finally {
    wipe(pkcs8);
  }
}

function ed25519FromJwk(jwk: JsonWebKey): Ed25519Seed {
  if (jwk.d === undefined || jwk.x === undefined) throw new Error("not an Ed25519 private key");
  return { seed: fromBase64Url(jwk.d), publicKey: fromBase64Url(jwk.x) };
}
