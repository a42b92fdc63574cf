import { committed, openDatabase, promised } from "./idb";
import type { PersistentArea } from "./persistent-area";

const DB_NAME = "obelin-store";
const OBJECT_STORE = "kv";
const PREFIX = "obelin:";

/** The part of the page's localStorage a store moves out of. */
export interface LegacyArea {
  readonly length: number;
  key(index: number): string | null;
  getItem(key: string): string | null;
  removeItem(key: string): void;
}

/**
 * The local store's texts in the indexed database "obelin-store". Unlike localStorage, whose
 * writes reach the disk about half a second later and which holds about 5 MB per page, a
 * committed transaction is on disk and the space grows with the vault.
 */
export class IndexedDbArea implements PersistentArea {
  private db: Promise<IDBDatabase> | undefined;

  constructor(
    private readonly factory: IDBFactory,
    private readonly legacy: LegacyArea | null = null,
  ) {}

  private open(): Promise<IDBDatabase> {
    this.db ??= openDatabase(this.factory, DB_NAME, OBJECT_STORE);
    return this.db;
  }

  async readAll(): Promise<Map<string, string>> {
    const db = await this.open();
    const tx = db.transaction(OBJECT_STORE, "readonly");
    const store = tx.objectStore(OBJECT_STORE);
    const [keys, values] = await Promise.all([
      promised(store.getAllKeys()),
      promised(store.getAll()),
    ]);
    const entries = new Map<string, string>();
    keys.forEach((key, i) => {
      const value: unknown = values[i];
      if (typeof key === "string" && typeof value === "string") entries.set(key, value);
    });
    if (entries.size === 0) return this.moveLegacy();
    return entries;
  }

  async write(changes: ReadonlyMap<string, string | null>): Promise<void> {
    if (changes.size === 0) return;
    const db = await this.open();
    const tx = db.transaction(OBJECT_STORE, "readwrite");
    const done = committed(tx);
    const store = tx.objectStore(OBJECT_STORE);
    try {
      for (const [key, text] of changes) {
        if (text === null) store.delete(key);
        else store.put(text, key);
      }
    } catch (e) {
      // A request refused as it was made would otherwise let the others commit without it.
      try {
        tx.abort();
      } catch {
        // The refused request already aborted it.
      }
      await done.catch(() => undefined);
      throw e;
    }
    await done;
  }

  /** Entries an earlier build kept in localStorage come over once, then leave it. */
  private async moveLegacy(): Promise<Map<string, string>> {
    const moved = new Map<string, string>();
    if (this.legacy === null) return moved;
    for (let i = 0; i < this.legacy.length; i++) {
      const key = this.legacy.key(i);
      const text = key?.startsWith(PREFIX) ? this.legacy.getItem(key) : null;
      if (key !== null && text !== null) moved.set(key, text);
    }
    if (moved.size === 0) return moved;
    await this.write(moved);
    for (const key of moved.keys()) this.legacy.removeItem(key);
    return moved;
  }
}
