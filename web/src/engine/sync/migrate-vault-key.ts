import type { Bytes } from "../crypto/bytes";
import { openItem, sealItem } from "../records/item-seal";
import type { Staged } from "./staging";

/** Re-seals a vault's local rows and outbox entries under its new key; what doesn't open stays as it is. */
export async function migrateVaultKey(
  staged: Staged,
  vaultId: string,
  oldKey: Bytes,
  newKey: Bytes,
): Promise<void> {
  const reseal = async (itemId: string, sealed: { encOverview: string; encDetails: string }) => {
    const documents = await openItem(new Uint8Array(oldKey), vaultId, itemId, sealed);
    return sealItem(new Uint8Array(newKey), vaultId, itemId, documents);
  };
  for (const row of Object.values(staged.cache.items)) {
    if (row.vaultId !== vaultId || row.encOverview === "") continue;
    try {
      Object.assign(row, await reseal(row.id, row));
    } catch {
      // stays unchanged
    }
  }
  for (const entry of staged.outbox) {
    if (
      entry.vaultId !== vaultId ||
      entry.encOverview === undefined ||
      entry.encDetails === undefined
    )
      continue;
    try {
      Object.assign(
        entry,
        await reseal(entry.itemId, {
          encOverview: entry.encOverview,
          encDetails: entry.encDetails,
        }),
      );
    } catch {
      // stays unchanged
    }
  }
}
