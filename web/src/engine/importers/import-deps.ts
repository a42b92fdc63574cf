import type { AttachmentSave } from "../files/attachment-deps";
import type { ImportSource } from "../files/attachment-store";
import type { Bytes } from "../crypto/bytes";
import type { AttachmentRecord, DecryptedItem, VaultSummary } from "../records/types";
import type { ImportedItem } from "./import-types";

/** What imports read and write in the engine. */
export interface ImportDeps {
  vaults(): Promise<VaultSummary[]>;
  /** every decryptable item, trashed ones included */
  items(): Promise<DecryptedItem[]>;
  /**
   * New items in one vault, saved together; answers their ids in order. Not announced: the
   * import calls `announce` once it ends.
   */
  saveNew(vaultId: string, items: readonly ImportedItem[]): Promise<string[]>;
  /** Tells the window and sync that items arrived. */
  announce(): void;
  /** Saves one item, then adds each attachment whose plaintext `files` holds. */
  importDraft(
    draft: AttachmentSave,
    files: Readonly<Record<string, string>>,
  ): Promise<DecryptedItem>;
  addAttachment(
    itemId: string,
    bytes: Bytes,
    name: string,
    mime: string,
    source: ImportSource,
  ): Promise<AttachmentRecord>;
}

export interface ImportProgress {
  done: number;
  total: number;
}

export interface ImportOptions {
  vaultId?: string;
  password?: string;
  onProgress?: (progress: ImportProgress) => void;
  /** Stops between items; what was saved stays and the summary says so. */
  signal?: AbortSignal;
}

export interface ImportSummary {
  imported: number;
  /** already in the vault from an earlier import */
  skipped: number;
  refused: { title: string; reason: string }[];
  cancelled: boolean;
}
