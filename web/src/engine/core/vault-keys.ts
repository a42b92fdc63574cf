import type { Bytes } from "../crypto/bytes";
import { fromBase64Url, toBase64Url } from "../crypto/encoding";
import { importAesKey } from "../crypto/primitives";
import { vaultKeyIdentity } from "../records/key-identity";
import { openVaultKeyWrap, type OpenedVaultKey } from "../records/vault-key-wrap";
import type { VaultRow } from "../records/types";
import type { TrustRecords, UnlockedSession } from "../store/records";
import type { Exclusive, Stores } from "./capabilities";
import { noteWrap, usableWrap, type WrapFacts } from "./trust";

const UUID = /^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$/;

export function isUuid(value: unknown): value is string {
  return typeof value === "string" && UUID.test(value);
}

export interface OpenedWrap extends WrapFacts {
  wrap: OpenedVaultKey;
}

export async function openWrap(
  symKey: Bytes,
  row: Pick<VaultRow, "id" | "encVaultKey">,
  accountId: string,
): Promise<OpenedWrap> {
  const wrap = await openVaultKeyWrap(new Uint8Array(symKey), row.encVaultKey, row.id, accountId);
  return { wrap, keyId: await vaultKeyIdentity(wrap.key) };
}

/** Opens the key of every cached vault whose wrap the trust rules accept, noting each wrap. */
export function openCachedKeys(
  engine: Stores & Exclusive,
  symKey: Bytes,
  accountId: string,
): Promise<Record<string, string>> {
  return engine.exclusive(async () => {
    const cache = await engine.loadCache();
    const trust = await engine.loadTrust();
    const keys: Record<string, string> = {};
    for (const row of cache.vaults) {
      if (!isUuid(row.id)) continue;
      try {
        const opened = await openWrap(symKey, row, accountId);
        if (!usableWrap(trust[row.id], opened)) continue;
        noteWrap((trust[row.id] ??= {}), opened);
        keys[row.id] = toBase64Url(opened.wrap.key);
      } catch {
        // Its items stay hidden; nothing else is affected.
      }
    }
    await engine.local.set("vault-trust", trust);
    return keys;
  });
}

export function sessionSymKey(session: UnlockedSession): Bytes {
  return fromBase64Url(session.symKey);
}

/** Decodes and imports each vault key once per call. */
export class VaultKeyRing {
  private readonly keys = new Map<string, Promise<CryptoKey> | null>();

  constructor(private readonly session: UnlockedSession) {}

  get(vaultId: string): Promise<CryptoKey> | null {
    let key = this.keys.get(vaultId);
    if (key === undefined) {
      const text = this.session.vaultKeys[vaultId];
      key = text === undefined ? null : importAesKey(fromBase64Url(text));
      this.keys.set(vaultId, key);
    }
    return key;
  }
}

export type { TrustRecords };
