import type { Bytes } from "../crypto/bytes";
import type { Stores } from "../core/capabilities";
import { fromBase64Url } from "../crypto/encoding";
import { importAesKey } from "../crypto/primitives";
import type { UnlockedSession } from "../store/records";

/** What these operations use of the engine. */
export type VaultAccessDeps = Stores;

export const NO_VAULT_ACCESS = "You don't have access to that vault";
export const VIEW_ONLY = "You can view this vault but not change it";

export function vaultKeyBytes(session: UnlockedSession, vaultId: string): Bytes {
  const text = session.vaultKeys[vaultId];
  if (text === undefined) throw new Error(NO_VAULT_ACCESS);
  return fromBase64Url(text);
}

export function vaultCryptoKey(session: UnlockedSession, vaultId: string): Promise<CryptoKey> {
  return importAesKey(vaultKeyBytes(session, vaultId));
}

/** Refuses changes to a viewer's vault, whether named directly or through one of its items. */
export async function assertWritable(
  engine: VaultAccessDeps,
  vaultId?: string,
  itemId?: string,
): Promise<void> {
  const cache = await engine.loadCache();
  const ids = [vaultId, itemId === undefined ? undefined : cache.items[itemId]?.vaultId];
  for (const id of ids) {
    if (id !== undefined && cache.vaults.find((v) => v.id === id)?.role === "viewer")
      throw new Error(VIEW_ONLY);
  }
}
