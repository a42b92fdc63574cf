import { bytesToBigInt, mod } from "../crypto/bigint";
import { type Bytes, wipe } from "../crypto/bytes";
import { utf8 } from "../crypto/encoding";
import { labels } from "../crypto/labels";
import { hkdfSha256, importAesKey, pbkdf2Sha256 } from "../crypto/primitives";
import { SRP_N } from "../crypto/srp-group";

export interface UnlockKeys {
  /** AES-256-GCM key object, not extractable */
  auk: CryptoKey;
  /** SRP private value, below N */
  x: bigint;
}

/**
 * The derivation itself, for any iteration count. Production callers reach it only
 * after the count passed the engine's rules (see derive-unlock-keys.ts).
 */
export async function derivePasswordKeys(
  password: string,
  secretKey: Bytes,
  accountId: string,
  salt: Bytes,
  iterations: number,
): Promise<UnlockKeys> {
  const passwordBytes = utf8(password.normalize("NFKC"));
  const passwordKey = await pbkdf2Sha256(passwordBytes, salt, iterations, 32);
  wipe(passwordBytes);
  try {
    const aukBytes = await hkdfSha256(
      passwordKey,
      secretKey,
      utf8(labels.accountKey("auk", accountId)),
      32,
    );
    const auk = await importAesKey(aukBytes, false);
    wipe(aukBytes);
    const xBytes = await hkdfSha256(
      passwordKey,
      secretKey,
      utf8(labels.accountKey("srp", accountId)),
      32,
    );
    const x = mod(bytesToBigInt(xBytes), SRP_N);
    wipe(xBytes);
    return { auk, x };
  } finally {
    wipe(passwordKey);
  }
}
