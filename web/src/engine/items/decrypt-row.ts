import type { Engine } from "../core/engine";
import type { VaultKeyRing } from "../core/vault-keys";
import { openItemRow } from "../records/open-item-row";
import type { DecryptedItem, ItemRow } from "../records/types";

/** One row opened, from the decrypted cache when its ciphertexts are unchanged; null when it does not open. */
export async function decryptRow(engine: Engine, row: ItemRow, ring: VaultKeyRing, useCache = true): Promise<DecryptedItem | null> {
  const cached = useCache ? engine.decrypted.get(row.id) : undefined;
  if (cached?.encOverview === row.encOverview && cached.encDetails === row.encDetails && cached.item.vaultId === row.vaultId) {
    // Overview and details are shared with the cache: consumers treat items as read-only.
    return { ...cached.item, version: row.version, trashed: row.deletedAt !== null, pending: row.pending, updatedAt: row.updatedAt };
  }
  const key = ring.get(row.vaultId);
  if (key === null) return null;
  const item = await openItemRow(row, await key);
  if (item === null) return null;
  if (useCache) engine.decrypted.set(row.id, { encOverview: row.encOverview, encDetails: row.encDetails, item });
  return { ...item };
}

const collator = new Intl.Collator(undefined, { sensitivity: "base" });

export function byTitle(a: { overview: { title: string } }, b: { overview: { title: string } }): number {
  return collator.compare(a.overview.title, b.overview.title);
}
