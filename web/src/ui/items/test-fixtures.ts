/** Small items and vaults for the item screens' tests. */
import type { DecryptedItem, Details, Overview, VaultSummary } from "./item-actions";

export function vault(id: string, extra: Partial<VaultSummary> = {}): VaultSummary {
  return {
    id,
    name: "Vault " + id,
    role: "manager",
    itemCount: 0,
    owned: true,
    shared: false,
    travelSafe: false,
    ownerVerified: true,
    primary: false,
    ...extra,
  };
}

export function item(
  overview: Partial<Overview> = {},
  details: Partial<Details> = {},
  extra: Partial<DecryptedItem> = {},
): DecryptedItem {
  return {
    id: "item-1",
    vaultId: "a",
    version: 3,
    overview: { category: "login", title: "Bank", ...overview },
    details: { fields: {}, ...details },
    trashed: false,
    pending: false,
    updatedAt: "2026-12-14T10:00:00.000Z",
    ...extra,
  };
}
