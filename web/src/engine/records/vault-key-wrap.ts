import { type Bytes, concatBytes } from "../crypto/bytes";
import { fromBase64Url, toBase64Url } from "../crypto/encoding";
import { openSymmetric, sealSymmetric, type SymmetricKey } from "../crypto/envelope";
import { labels } from "../crypto/labels";

export type VaultKeyOrigin = "unknown" | "created" | "joined";

const ORIGIN_CODES: Record<VaultKeyOrigin, number> = { unknown: 0, created: 1, joined: 2 };
const ORIGINS: readonly VaultKeyOrigin[] = ["unknown", "created", "joined"];
const PRIMARY_FLAG = 4;
const V2 = 0x02;
const HEADER_LENGTH = 6;
const MAX_KEY_VERSION = 4294967295;
const BAD_KEY = "bad vault key";

export interface VaultKeyWrapInput {
  symKey: SymmetricKey;
  vaultKey: Bytes;
  vaultId: string;
  accountId: string;
  keyVersion: number;
  origin: VaultKeyOrigin;
  primary: boolean;
}

export interface OpenedVaultKey {
  key: Bytes;
  /** null for a version-1 wrap, which has none */
  keyVersion: number | null;
  origin: VaultKeyOrigin;
  primary: boolean;
}

/** Version-2 wrap: 0x02, key version (4 bytes big-endian), flags, then the envelope. */
export async function wrapVaultKey(input: VaultKeyWrapInput): Promise<string> {
  if (input.vaultKey.length !== 32) throw new Error(BAD_KEY);
  const { keyVersion } = input;
  if (!Number.isInteger(keyVersion) || keyVersion < 0 || keyVersion > MAX_KEY_VERSION)
    throw new Error("bad key version");
  const flags = ORIGIN_CODES[input.origin] + (input.primary ? PRIMARY_FLAG : 0);
  const label = labels.vaultKeyV2(input.vaultId, input.accountId, keyVersion, flags);
  const envelope = await sealSymmetric(input.symKey, input.vaultKey, label);
  const header = Uint8Array.of(
    V2,
    keyVersion >>> 24,
    (keyVersion >>> 16) & 0xff,
    (keyVersion >>> 8) & 0xff,
    keyVersion & 0xff,
    flags,
  );
  return toBase64Url(concatBytes(header, envelope));
}

async function openOrRefuse(symKey: SymmetricKey, envelope: Bytes, label: string): Promise<Bytes> {
  let key: Bytes;
  try {
    key = await openSymmetric(symKey, envelope, label);
  } catch {
    throw new Error(BAD_KEY);
  }
  if (key.length !== 32) throw new Error(BAD_KEY);
  return key;
}

/** Reads both wrap versions; any wrap that does not open to a 32-byte key is "bad vault key". */
export async function openVaultKeyWrap(
  symKey: SymmetricKey,
  encVaultKey: string,
  vaultId: string,
  accountId: string,
): Promise<OpenedVaultKey> {
  let wrap: Bytes;
  try {
    wrap = fromBase64Url(encVaultKey);
  } catch {
    throw new Error(BAD_KEY);
  }
  if (wrap[0] !== V2) {
    const key = await openOrRefuse(symKey, wrap, labels.vaultKeyV1(vaultId, accountId));
    return { key, keyVersion: null, origin: "unknown", primary: false };
  }
  if (wrap.length < HEADER_LENGTH) throw new Error(BAD_KEY);
  const keyVersion =
    (((wrap[1] ?? 0) << 24) >>> 0) +
    ((wrap[2] ?? 0) << 16) +
    ((wrap[3] ?? 0) << 8) +
    (wrap[4] ?? 0);
  const flags = wrap[5] ?? 0;
  const origin = ORIGINS[flags & 3];
  if (origin === undefined || (flags & ~7) !== 0) throw new Error(BAD_KEY);
  const label = labels.vaultKeyV2(vaultId, accountId, keyVersion, flags);
  const key = await openOrRefuse(symKey, wrap.slice(HEADER_LENGTH), label);
  return { key, keyVersion, origin, primary: (flags & PRIMARY_FLAG) !== 0 };
}
