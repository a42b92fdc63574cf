/**
 * Where the local store's JSON texts live. Every write is one atomic step that has reached
 * storage when its promise settles, so a change that resolved survives a crash.
 */
export interface PersistentArea {
  /** Every entry, read once when the store first needs one. */
  readAll(): Promise<Map<string, string>>;
  /** Applies all changes or none; null removes the key. */
  write(changes: ReadonlyMap<string, string | null>): Promise<void>;
}

/** A Map-backed area, for tests and pages without persistent storage. */
export class MemoryStorageArea implements PersistentArea {
  readonly entries = new Map<string, string>();

  getItem(key: string): string | null {
    return this.entries.get(key) ?? null;
  }

  setItem(key: string, value: string): void {
    this.entries.set(key, value);
  }

  readAll(): Promise<Map<string, string>> {
    return Promise.resolve(new Map(this.entries));
  }

  write(changes: ReadonlyMap<string, string | null>): Promise<void> {
    for (const [key, text] of changes) {
      if (text === null) this.entries.delete(key);
      else this.entries.set(key, text);
    }
    return Promise.resolve();
  }
}
