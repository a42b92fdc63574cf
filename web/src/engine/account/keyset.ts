import type { Bytes } from "../crypto/bytes";
import { fromBase64Url, fromUtf8, toBase64Url, utf8 } from "../crypto/encoding";
import { openSymmetric, sealSymmetric } from "../crypto/envelope";
import { labels } from "../crypto/labels";
import { publicKeyFromPrivate } from "../crypto/public-key";
import type { KdfParams } from "./kdf";

export interface Keyset {
  /** PKCS#8 DER, P-256 ECDH */
  privateKey: Bytes;
  /** SPKI DER */
  publicKey: Bytes;
  symKey: Bytes;
}

export interface UnlockedKeyset extends Keyset {
  accountId: string;
  auk: CryptoKey;
}

export interface AccountRecord {
  accountId: string;
  email: string;
  kdf: KdfParams;
  secretKeyVersion: string;
  encKeyset: string;
  publicKey: string;
}

const CORRUPT = "corrupt keyset";

export async function sealKeyset(
  auk: CryptoKey,
  accountId: string,
  keyset: Pick<Keyset, "privateKey" | "symKey">,
): Promise<Bytes> {
  const json = JSON.stringify({
    privateKey: toBase64Url(keyset.privateKey),
    symKey: toBase64Url(keyset.symKey),
  });
  return sealSymmetric(auk, utf8(json), labels.keyset(accountId));
}

function decodeMember(value: unknown): Bytes {
  if (typeof value !== "string") throw new Error(CORRUPT);
  try {
    return fromBase64Url(value);
  } catch {
    throw new Error(CORRUPT);
  }
}

export async function openKeyset(
  auk: CryptoKey,
  account: Pick<AccountRecord, "accountId" | "encKeyset" | "publicKey">,
): Promise<UnlockedKeyset> {
  const plain = await openSymmetric(
    auk,
    fromBase64Url(account.encKeyset),
    labels.keyset(account.accountId),
  );
  let parsed: unknown;
  try {
    parsed = JSON.parse(fromUtf8(plain));
  } catch {
    throw new Error(CORRUPT);
  } finally {
    plain.fill(0);
  }
  if (typeof parsed !== "object" || parsed === null) throw new Error(CORRUPT);
  const members = parsed as Record<string, unknown>;
  const privateKey = decodeMember(members.privateKey);
  const symKey = decodeMember(members.symKey);
  if (symKey.length !== 32) throw new Error(CORRUPT);
  let publicKey: Bytes;
  try {
    publicKey = await publicKeyFromPrivate(privateKey);
  } catch {
    throw new Error(CORRUPT);
  }
  if (toBase64Url(publicKey) !== account.publicKey) {
    throw new Error("The server's copy of your public key doesn't match your keyset");
  }
  return { accountId: account.accountId, auk, privateKey, publicKey, symKey };
}
