/** An asynchronous key-value store of JSON values. */
export interface KvStore {
  get<T = unknown>(key: string): Promise<T | undefined>;
  set(key: string, value: unknown): Promise<void>;
  remove(key: string): Promise<void>;
}

/** The part of the web view's persistent storage the local store uses. */
export interface StorageArea {
  getItem(key: string): string | null;
  setItem(key: string, value: string): void;
  removeItem(key: string): void;
}

const PREFIX = "obelin:";

/** Persistent local store: JSON text under "obelin:" keys; unparsable values read as absent. */
export class LocalStore implements KvStore {
  constructor(private readonly area: StorageArea) {}

  get<T>(key: string): Promise<T | undefined> {
    const text = this.area.getItem(PREFIX + key);
    if (text === null) return Promise.resolve(undefined);
    try {
      return Promise.resolve(JSON.parse(text) as T);
    } catch {
      return Promise.resolve(undefined);
    }
  }

  set(key: string, value: unknown): Promise<void> {
    this.area.setItem(PREFIX + key, JSON.stringify(value));
    return Promise.resolve();
  }

  remove(key: string): Promise<void> {
    this.area.removeItem(PREFIX + key);
    return Promise.resolve();
  }
}

/** In-memory store of JSON texts: each set keeps its own copy, so callers can't alias it. */
export class MemoryStore implements KvStore {
  private readonly values = new Map<string, string>();

  get<T>(key: string): Promise<T | undefined> {
    const text = this.values.get(key);
    return Promise.resolve(text === undefined ? undefined : (JSON.parse(text) as T));
  }

  set(key: string, value: unknown): Promise<void> {
    this.values.set(key, JSON.stringify(value));
    return Promise.resolve();
  }

  remove(key: string): Promise<void> {
    this.values.delete(key);
    return Promise.resolve();
  }
}

/** A Map-backed storage area, for tests and pages without persistent storage. */
export class MemoryStorageArea implements StorageArea {
  readonly entries = new Map<string, string>();
  getItem(key: string): string | null {
    return this.entries.get(key) ?? null;
  }
  setItem(key: string, value: string): void {
    this.entries.set(key, value);
  }
  removeItem(key: string): void {
    this.entries.delete(key);
  }
}
