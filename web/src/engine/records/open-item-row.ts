import type { SymmetricKey } from "../crypto/envelope";
import { openItem } from "./item-seal";
import { normalizeDetails, normalizeOverview } from "./normalize";
import type { DecryptedItem, ItemRow } from "./types";

/** One row opened and normalised, or null when it does not open (it is then left out of lists). */
export async function openItemRow(
  row: ItemRow,
  vaultKey: SymmetricKey,
): Promise<DecryptedItem | null> {
  try {
    const documents = await openItem(vaultKey, row.vaultId, row.id, row);
    return {
      id: row.id,
      vaultId: row.vaultId,
      version: row.version,
      overview: normalizeOverview(documents.overview),
      details: normalizeDetails(documents.details),
      trashed: row.deletedAt !== null,
      pending: row.pending,
      updatedAt: row.updatedAt,
    };
  } catch {
    return null;
  }
}
