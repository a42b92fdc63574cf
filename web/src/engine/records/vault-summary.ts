import type { VaultKeyOrigin } from "./vault-key-wrap";
import type { ItemRow, VaultRow, VaultSummary } from "./types";

/** What the device's trust record knows about one vault. */
export interface VaultTrust {
  origin?: Exclude<VaultKeyOrigin, "unknown">;
  primary?: boolean;
}

export interface VaultSummaryInput {
  row: VaultRow;
  /** the opened name, or null when the name record did not open */
  name: string | null;
  /** the member set: a current manifest, else the trusted pinned entries, else none */
  members: readonly string[];
  ownEntry: string;
  itemCount: number;
  trust: VaultTrust | undefined;
}

export function summarizeVault(input: VaultSummaryInput): VaultSummary {
  const { row, trust } = input;
  const ownerVerified = trust?.origin === "created" || trust?.origin === "joined";
  return {
    id: row.id,
    name: input.name ?? "Vault",
    role: row.role,
    itemCount: input.itemCount,
    owned: ownerVerified ? trust.origin === "created" : row.owned !== false,
    shared: input.members.some((entry) => entry !== input.ownEntry) || row.shared === true,
    travelSafe: row.travelSafe === true,
    ownerVerified,
    primary: trust?.primary === true,
  };
}

/** Items of the vault that are not in the Trash. */
export function countLiveItems(rows: Iterable<ItemRow>, vaultId: string): number {
  let count = 0;
  for (const row of rows) if (row.vaultId === vaultId && row.deletedAt === null) count++;
  return count;
}
