import { backupIterationsValid, openBackup } from "../export/backup-file";
import { normalizeDetails, normalizeOverview } from "../records/normalize";
import type { VaultSummary } from "../records/types";
import type { ImportedItem } from "./import-types";
import { isObject } from "./json-shape";
import {
  BACKUP_DAMAGED,
  BACKUP_NEEDS_PASSWORD,
  BACKUP_UNSUPPORTED,
  WRONG_EXPORT_PASSWORD,
} from "./texts";

export interface BackupContent {
  /** each item with the vault it goes to */
  items: (ImportedItem & { vaultId: string })[];
  files: Record<string, string>;
}

/** Opens a backup and places each of its vaults' items: a private vault of the same name, else the target. */
export async function backupContent(
  file: Record<string, unknown>,
  password: string | undefined,
  target: VaultSummary,
  writable: readonly VaultSummary[],
): Promise<BackupContent> {
  if (password === undefined || password === "") throw new Error(BACKUP_NEEDS_PASSWORD);
  const iterations = isObject(file.kdf) ? file.kdf.iterations : undefined;
  if (!backupIterationsValid(iterations)) throw new Error(BACKUP_UNSUPPORTED);
  let document: unknown;
  try {
    document = await openBackup(file, password, iterations);
  } catch {
    throw new Error(WRONG_EXPORT_PASSWORD);
  }
  const vaults = isObject(document) ? document.vaults : undefined;
  if (!Array.isArray(vaults)) throw new Error(BACKUP_DAMAGED);
  const items: BackupContent["items"] = [];
  for (const vault of vaults) {
    if (!isObject(vault)) continue;
    const same = writable.find(
      (v) => v.name === vault.name && v.owned && v.ownerVerified && !v.shared,
    );
    const vaultId = (same ?? target).id;
    for (const item of Array.isArray(vault.items) ? vault.items : []) {
      if (!isObject(item)) continue;
      items.push({
        vaultId,
        overview: normalizeOverview(item.overview),
        details: normalizeDetails(item.details),
      });
    }
  }
  const files = isObject(document) && isObject(document.files) ? document.files : {};
  const texts: Record<string, string> = {};
  for (const [id, value] of Object.entries(files)) if (typeof value === "string") texts[id] = value;
  return { items, files: texts };
}
