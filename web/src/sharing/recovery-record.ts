/**
 * The recovery record: a copy of the keyset and Secret Key sealed under a key derived from the
 * recovery code, and an SRP verifier of a second value from the code, so the server can check a
 * recovery sign-in without ever seeing the code.
 */
import { parseSecretKey } from "../engine/account/secret-key";
import { bytesToBigInt, mod } from "../engine/crypto/bigint";
import type { Bytes } from "../engine/crypto/bytes";
import { fromBase64Url, fromUtf8, toBase64Url, utf8 } from "../engine/crypto/encoding";
import { openSymmetric, sealSymmetric } from "../engine/crypto/envelope";
import { hkdfSha256, importAesKey, randomBytes } from "../engine/crypto/primitives";
import { publicKeyFromPrivate } from "../engine/crypto/public-key";
import { srpVerifier } from "../engine/crypto/srp-client";
import { SRP_GROUP_NAME, SRP_N } from "../engine/crypto/srp-group";
import { sharingLabels } from "./labels";
import { BAD_RECOVERY_SALT, CODE_DOESNT_OPEN, CORRUPT_KEYSET, CORRUPT_RECOVERY } from "./texts";

export interface RecoveryRecord {
  group: typeof SRP_GROUP_NAME;
  salt: string;
  verifier: string;
  encBlob: string;
}

export interface RecoveredKeyset {
  privateKey: Bytes;
  symKey: Bytes;
  secretKey: string;
  publicKey: Bytes;
}

export async function deriveRecoveryKeys(
  code: Bytes,
  accountId: string,
  salt: string,
): Promise<{ wrapKey: CryptoKey; xr: bigint }> {
  let saltBytes: Bytes;
  try {
    saltBytes = fromBase64Url(salt);
  } catch {
    throw new Error(BAD_RECOVERY_SALT);
  }
  if (saltBytes.length !== 16) throw new Error(BAD_RECOVERY_SALT);
  const wrap = await hkdfSha256(code, saltBytes, utf8(sharingLabels.recoveryWrap(accountId)), 32);
  const srp = await hkdfSha256(code, saltBytes, utf8(sharingLabels.recoverySrp(accountId)), 32);
  return { wrapKey: await importAesKey(wrap), xr: mod(bytesToBigInt(srp), SRP_N) };
}

export async function makeRecoveryRecord(
  code: Bytes,
  accountId: string,
  keyset: { privateKey: Bytes; symKey: Bytes; secretKey: string },
): Promise<RecoveryRecord> {
  try {
    parseSecretKey(keyset.secretKey);
  } catch {
    throw new Error(CORRUPT_KEYSET);
  }
  if (keyset.symKey.length !== 32) throw new Error(CORRUPT_KEYSET);
  const salt = toBase64Url(randomBytes(16));
  const { wrapKey, xr } = await deriveRecoveryKeys(code, accountId, salt);
  const blob = {
    v: 1,
    privateKey: toBase64Url(keyset.privateKey),
    symKey: toBase64Url(keyset.symKey),
    secretKey: keyset.secretKey,
  };
  const encBlob = toBase64Url(
    await sealSymmetric(wrapKey, utf8(JSON.stringify(blob)), sharingLabels.recoveryBlob(accountId)),
  );
  return { group: SRP_GROUP_NAME, salt, verifier: toBase64Url(srpVerifier(xr)), encBlob };
}

export async function openRecoveryBlob(
  code: Bytes,
  accountId: string,
  salt: string,
  encBlob: string,
): Promise<RecoveredKeyset> {
  const { wrapKey } = await deriveRecoveryKeys(code, accountId, salt);
  let blob: Record<string, unknown>;
  try {
    const plain = await openSymmetric(
      wrapKey,
      fromBase64Url(encBlob),
      sharingLabels.recoveryBlob(accountId),
    );
    const parsed: unknown = JSON.parse(fromUtf8(plain));
    if (typeof parsed !== "object" || parsed === null) throw new Error("not an object");
    blob = parsed as Record<string, unknown>;
  } catch {
    throw new Error(CODE_DOESNT_OPEN);
  }
  const { v, privateKey, symKey, secretKey } = blob;
  if (
    v !== 1 ||
    typeof privateKey !== "string" ||
    typeof symKey !== "string" ||
    typeof secretKey !== "string"
  )
    throw new Error(CORRUPT_RECOVERY);
  let keys: { privateKey: Bytes; symKey: Bytes };
  try {
    keys = { privateKey: fromBase64Url(privateKey), symKey: fromBase64Url(symKey) };
  } catch {
    throw new Error(CORRUPT_RECOVERY);
  }
  if (keys.symKey.length !== 32) throw new Error(CORRUPT_RECOVERY);
  parseSecretKey(secretKey);
  return { ...keys, secretKey, publicKey: await publicKeyFromPrivate(keys.privateKey) };
}
