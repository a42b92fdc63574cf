import type { Decrypted } from "../core/capabilities";
import type { VaultKeyRing } from "../core/vault-keys";
import { openItemRow } from "../records/open-item-row";
import type { DecryptedItem, ItemRow } from "../records/types";

/** What these operations use of the engine. */
export type DecryptRowDeps = Decrypted;

/** The cached result when the row's ciphertexts are unchanged, without waiting. */
export function cachedRow(engine: DecryptRowDeps, row: ItemRow): DecryptedItem | null {
  const cached = engine.decrypted.get(row.id);
  if (
    cached?.encOverview !== row.encOverview ||
    cached.encDetails !== row.encDetails ||
    cached.item.vaultId !== row.vaultId
  )
    return null;
  return {
    ...cached.item,
    version: row.version,
    trashed: row.deletedAt !== null,
    pending: row.pending,
    updatedAt: row.updatedAt,
  };
}

/** One row opened, from the decrypted cache when its ciphertexts are unchanged; null when it does not open. */
export async function decryptRow(
  engine: DecryptRowDeps,
  row: ItemRow,
  ring: VaultKeyRing,
  useCache = true,
): Promise<DecryptedItem | null> {
  // Overview and details are shared with the cache: consumers treat items as read-only.
  const cached = useCache ? cachedRow(engine, row) : null;
  if (cached !== null) return cached;
  const key = ring.get(row.vaultId);
  if (key === null) return null;
  const item = await openItemRow(row, await key);
  if (item === null) return null;
  if (useCache)
    engine.decrypted.set(row.id, {
      encOverview: row.encOverview,
      encDetails: row.encDetails,
      item,
    });
  return { ...item };
}

const collator = new Intl.Collator(undefined, { sensitivity: "base" });

export function byTitle(
  a: { overview: { title: string } },
  b: { overview: { title: string } },
): number {
  return collator.compare(a.overview.title, b.overview.title);
}
