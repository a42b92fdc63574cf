import { type Bytes, concatBytes } from "./bytes";
import { utf8 } from "./encoding";
import { aesGcmDecrypt, aesGcmEncrypt, importAesKey, randomBytes } from "./primitives";

const VERSION = 0x01;
const IV_LENGTH = 12;
const MIN_LENGTH = 1 + IV_LENGTH + 16;

/** A raw 32-byte key, or an already imported AES-256-GCM key object (such as `auk`). */
export type SymmetricKey = Bytes | CryptoKey;

function keyObject(key: SymmetricKey): CryptoKey | Promise<CryptoKey> {
  if (!(key instanceof Uint8Array)) return key;
  if (key.length !== 32) throw new Error("AES key must be 32 bytes");
  return importAesKey(key);
}

function additionalData(label: string | undefined): Bytes | undefined {
  return label === undefined ? undefined : utf8(label);
}

/** Version-1 envelope: 0x01, 12-byte IV, AES-256-GCM ciphertext and tag; the additional data is bound, not stored. */
export async function sealEnvelope(
  key: SymmetricKey,
  plaintext: Bytes,
  aad?: Bytes,
): Promise<Bytes> {
  const cryptoKey = await keyObject(key);
  const iv = randomBytes(IV_LENGTH);
  const sealed = await aesGcmEncrypt(cryptoKey, iv, plaintext, aad);
  return concatBytes(Uint8Array.of(VERSION), iv, sealed);
}

export async function openEnvelope(
  key: SymmetricKey,
  envelope: Bytes,
  aad?: Bytes,
): Promise<Bytes> {
  if (envelope.length < MIN_LENGTH) throw new Error("ciphertext too short");
  if (envelope[0] !== VERSION) throw new Error("unknown ciphertext version");
  const cryptoKey = key instanceof Uint8Array ? await keyObject(key) : key;
  return aesGcmDecrypt(
    cryptoKey,
    envelope.subarray(1, 1 + IV_LENGTH),
    envelope.subarray(1 + IV_LENGTH),
    aad,
  );
}

export async function sealSymmetric(
  key: SymmetricKey,
  plaintext: Bytes,
  label?: string,
): Promise<Bytes> {
  return sealEnvelope(key, plaintext, additionalData(label));
}

export async function openSymmetric(
  key: SymmetricKey,
  envelope: Bytes,
  label?: string,
): Promise<Bytes> {
  return openEnvelope(key, envelope, additionalData(label));
}
