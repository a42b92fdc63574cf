import type { VaultSummary } from "./types";

/** Where a new item goes when the caller names no vault; null when there is nowhere to save. */
export function defaultVault(vaults: readonly VaultSummary[]): VaultSummary | null {
  const candidates = vaults.filter((vault) => vault.role !== "viewer" && vault.owned);
  const verified = candidates.filter((vault) => vault.ownerVerified);
  if (verified.length > 0) {
    return (
      verified.find((vault) => vault.primary && !vault.shared) ??
      verified.find((vault) => !vault.shared) ??
      verified[0] ??
      null
    );
  }
  return candidates.find((vault) => !vault.shared) ?? candidates[0] ?? null;
}
