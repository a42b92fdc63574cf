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

/**
 * Persistent local store: JSON text under "obelin:" keys; unparsable values read as absent.
 * Parsed values are kept in memory, so a large cache is parsed once per page rather than
 * once per read; callers that change a value they read must write it back (or `forget`).
 */
export class LocalStore implements KvStore {
  private readonly parsed = new Map<string, unknown>();
  private readonly dirty = new Set<string>();

  constructor(private readonly area: StorageArea) {}

  get<T>(key: string): Promise<T | undefined> {
    if (this.parsed.has(key)) return Promise.resolve(this.parsed.get(key) as T | undefined);
    const text = this.area.getItem(PREFIX + key);
    let value: unknown;
    try {
      value = text === null ? undefined : JSON.parse(text);
    } catch {
      value = undefined;
    }
    this.parsed.set(key, value);
    return Promise.resolve(value as T | undefined);
  }

  set(key: string, value: unknown): Promise<void> {
    const text = JSON.stringify(value);
    this.area.setItem(PREFIX + key, text);
    this.parsed.set(key, value);
    this.dirty.delete(key);
    return Promise.resolve();
  }

  /**
   * Keeps the value now and writes it at the next `flush`. Only for states that can be
   * rebuilt after a crash (a sync outcome the server will repeat), never for user changes.
   */
  setLater(key: string, value: unknown): void {
    this.parsed.set(key, value);
    this.dirty.add(key);
  }

  flush(): void {
    for (const key of this.dirty) this.area.setItem(PREFIX + key, JSON.stringify(this.parsed.get(key)));
    this.dirty.clear();
  }

  remove(key: string): Promise<void> {
    this.area.removeItem(PREFIX + key);
    this.parsed.delete(key);
    this.dirty.delete(key);
    return Promise.resolve();
  }

  /** Drops the parsed copies; the next reads come from storage again. */
  forget(): void {
    this.parsed.clear();
    this.dirty.clear();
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
