import type { PersistentArea } from "./persistent-area";

/** An asynchronous key-value store of JSON values. */
export interface KvStore {
  get<T = unknown>(key: string): Promise<T | undefined>;
  set(key: string, value: unknown): Promise<void>;
  remove(key: string): Promise<void>;
}

const PREFIX = "obelin:";

/**
 * Persistent local store: JSON text under "obelin:" keys; unparsable values read as absent.
 * Storage is read once; parsed values are kept in memory, so a large cache is parsed once per
 * page rather than once per read; callers that change a value they read must write it back
 * (or `forget`). Writes resolve once storage holds them.
 */
export class LocalStore implements KvStore {
  private stored: Promise<Map<string, string>> | undefined;
  private readonly parsed = new Map<string, unknown>();
  private readonly dirty = new Set<string>();

  constructor(private readonly area: PersistentArea) {}

  /** What storage holds, by prefixed key; kept equal to it after every write. */
  private texts(): Promise<Map<string, string>> {
    this.stored ??= this.area.readAll();
    return this.stored;
  }

  async get<T>(key: string): Promise<T | undefined> {
    if (this.parsed.has(key)) return this.parsed.get(key) as T | undefined;
    const text = (await this.texts()).get(PREFIX + key);
    // Another read may have parsed it, or a write replaced it, while this one waited.
    if (this.parsed.has(key)) return this.parsed.get(key) as T | undefined;
    let value: unknown;
    try {
      value = text === undefined ? undefined : JSON.parse(text);
    } catch {
      value = undefined;
    }
    this.parsed.set(key, value);
    return value as T | undefined;
  }

  set(key: string, value: unknown): Promise<void> {
    return this.write(new Map([[key, value]]));
  }

  /** Writes several values as one step: after a crash, all of them or none are stored. */
  setMany(values: Record<string, unknown>): Promise<void> {
    return this.write(new Map(Object.entries(values)));
  }

  remove(key: string): Promise<void> {
    return this.write(new Map([[key, undefined]]));
  }

  /**
   * Keeps the value now and writes it at the next `flush`. Only for states that can be
   * rebuilt after a crash (a sync outcome the server will repeat), never for user changes.
   */
  setLater(key: string, value: unknown): void {
    this.parsed.set(key, value);
    this.dirty.add(key);
  }

  flush(): Promise<void> {
    const values = new Map<string, unknown>();
    for (const key of this.dirty) values.set(key, this.parsed.get(key));
    return this.write(values);
  }

  /** Drops the parsed copies; the next reads parse what storage holds. */
  forget(): void {
    this.parsed.clear();
    this.dirty.clear();
  }

  private async write(values: ReadonlyMap<string, unknown>): Promise<void> {
    if (values.size === 0) return;
    const changes = new Map<string, string | null>();
    for (const [key, value] of values) {
      changes.set(PREFIX + key, value === undefined ? null : JSON.stringify(value));
      this.parsed.set(key, value);
      this.dirty.delete(key);
    }
    const texts = await this.texts();
    try {
      await this.area.write(changes);
    } catch (e) {
      // Readers must not keep values storage refused.
      for (const key of values.keys()) this.parsed.delete(key);
      throw e;
    }
    for (const [key, text] of changes) {
      if (text === null) texts.delete(key);
      else texts.set(key, text);
    }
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
