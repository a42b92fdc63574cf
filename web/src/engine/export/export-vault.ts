import type { DecryptedItem, VaultSummary } from "../records/types";
import {
  sealBackup,
  SHORT_BACKUP_PASSWORD,
  MIN_BACKUP_PASSWORD,
  type BackupDocument,
} from "./backup-file";

/** What an export reads from the engine. */
export interface ExportDeps {
  vaults(): Promise<VaultSummary[]>;
  /** every decryptable item, trashed ones included */
  items(): Promise<DecryptedItem[]>;
  exportFiles(
    items: readonly DecryptedItem[],
    onFile?: () => void,
  ): Promise<Record<string, string>>;
  now(): number;
  /** the backup key's PBKDF2 count; the engine's own unless a test says otherwise */
  iterations?: number;
}

export interface ExportProgress {
  /** attachments opened so far, of `total` */
  done: number;
  total: number;
}

/** An encrypted backup of every vault's items that aren't in the Trash, with their files. */
export async function exportVault(
  deps: ExportDeps,
  password: string,
  onProgress?: (p: ExportProgress) => void,
): Promise<string> {
  if (password.length < MIN_BACKUP_PASSWORD) throw new Error(SHORT_BACKUP_PASSWORD);
  const vaults = await deps.vaults();
  const live = (await deps.items()).filter((item) => !item.trashed);
  const byVault = new Map<string, DecryptedItem[]>();
  for (const item of live) {
    const list = byVault.get(item.vaultId);
    if (list === undefined) byVault.set(item.vaultId, [item]);
    else list.push(item);
  }
  const kept = vaults.flatMap((v) => byVault.get(v.id) ?? []);
  const total = kept.reduce((n, item) => n + (item.details.attachments?.length ?? 0), 0);
  let done = 0;
  onProgress?.({ done, total });
  const files = await deps.exportFiles(kept, () => {
    done += 1;
    onProgress?.({ done, total });
  });
  const document: BackupDocument = {
    exportedAt: new Date(deps.now()).toISOString(),
    vaults: vaults.map((v) => ({
      name: v.name,
      items: (byVault.get(v.id) ?? []).map((item) => ({
        overview: item.overview,
        details: item.details,
      })),
    })),
    files,
  };
  return sealBackup(document, password, deps.iterations);
}
