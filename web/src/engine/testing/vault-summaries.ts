import type { VaultSummary } from "../records/types";

/** A vault summary for tests: an owned manager vault, not shared, unless `change` says otherwise. */
export const testVault = (id: string, change: Partial<VaultSummary> = {}): VaultSummary => ({
  id,
  name: id,
  role: "manager",
  itemCount: 0,
  owned: true,
  shared: false,
  travelSafe: false,
  ownerVerified: false,
  primary: false,
  ...change,
});
