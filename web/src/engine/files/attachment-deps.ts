import type { DecryptedItem, Details, Overview } from "../records/types";
import type { LocalValues } from "../store/keys";
import type { KvStore, TypedStore } from "../store/kv-store";

/** A save as the attachment store asks for it. */
export interface AttachmentSave {
  id?: string;
  vaultId: string;
  overview: Overview;
  details: Details;
}

/** What the attachment store needs from the engine, and nothing more. */
export interface AttachmentDeps {
  /** The local store: `files-index` and `files-queue` live there. */
  local: TypedStore<LocalValues>;
  /** Sealed files under "file:" + attachment id, base64url; null where the platform has none. */
  files: KvStore | null;
  /** The sync server's address, null for an account kept on this device only. */
  serverUrl(): Promise<string | null>;
  ensureToken(): Promise<string>;
  /** Forgets the session's token so the next `ensureToken` signs in again. */
  resetToken(): Promise<void>;
  setOnline(online: boolean): void;
  fetch: typeof fetch;
  now(): number;
  /** The decrypted item, trashed ones included; null when it isn't in the vault. */
  item(id: string): Promise<DecryptedItem | null>;
  /** Whether the local cache still holds a row for the item. */
  exists(id: string): Promise<boolean>;
  /** Saves through the engine's own save (which calls back into `prepareSave`). */
  saveItem(draft: AttachmentSave): Promise<DecryptedItem>;
}
