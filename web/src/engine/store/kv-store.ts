import type { PersistentArea } from "./persistent-area";
import { copyRow, HEAD_MARKER, isHead, type RowLayout, sameRow } from "./row-layout";

/** An asynchronous key-value store of JSON values. */
export interface KvStore {
  get<T = unknown>(key: string): Promise<T | undefined>;
  set(key: string, value: unknown): Promise<void>;
  remove(key: string): Promise<void>;
}

/** Keys and the type of the value under each: a store's schema. */
export type Schema = object;
export type KeyOf<V extends Schema> = keyof V & string;

/** A store whose keys are declared with their value types (see keys.ts). */
export interface TypedStore<V extends Schema> {
  get<K extends KeyOf<V>>(key: K): Promise<V[K] | undefined>;
  set<K extends KeyOf<V>>(key: K, value: V[K]): Promise<void>;
  remove(key: KeyOf<V>): Promise<void>;
}

const PREFIX = "obelin:";

function parseText(text: string | undefined): unknown {
  try {
    return text === undefined ? undefined : JSON.parse(text);
  } catch {
    return undefined;
  }
}

/** A value's records as they should be stored, and what storage holds once they are. */
interface Planned {
  changes: Map<string, string | null>;
  /** For a key with rows: copies of the rows the write stores, and the ids it removes. */
  rows?: { key: string; stored: Map<string, unknown>; removed: string[] };
}

/**
 * Persistent local store: JSON text under "obelin:" keys; unparsable values read as absent.
 * Storage is read once; parsed values are kept in memory, so a large cache is parsed once per
 * page rather than once per read; callers that change a value they read must write it back
 * (or `forget`). Writes resolve once storage holds them. Keys given a row layout are stored
 * as a head plus one record per row, and a write stores only the rows that changed.
 */
export class LocalStore<V extends Schema = Record<string, unknown>> implements TypedStore<V> {
  private stored: Promise<Map<string, string>> | undefined;
  private loaded: Map<string, string> | undefined;
  private readonly parsed = new Map<string, unknown>();
  private readonly dirty = new Set<string>();
  /** For keys with a row layout: a copy of every row storage holds, by row id. */
  private readonly storedRows = new Map<string, Map<string, unknown>>();

  constructor(
    private readonly area: PersistentArea,
    private readonly layouts: { readonly [K in KeyOf<V>]?: RowLayout } = {},
  ) {}

  /** What storage holds, by prefixed key; kept equal to it after every write. */
  private texts(): Promise<Map<string, string>> {
    this.stored ??= this.area.readAll().then(async (texts) => {
      await this.moveWholeValues(texts);
      this.loaded = texts;
      return texts;
    });
    return this.stored;
  }

  async get<K extends KeyOf<V>>(key: K): Promise<V[K] | undefined> {
    if (this.parsed.has(key)) return this.parsed.get(key) as V[K] | undefined;
    const texts = await this.texts();
    // Another read may have parsed it, or a write replaced it, while this one waited.
    if (this.parsed.has(key)) return this.parsed.get(key) as V[K] | undefined;
    const layout = this.layouts[key];
    const value =
      layout === undefined ? parseText(texts.get(PREFIX + key)) : this.readRows(key, layout, texts);
    this.parsed.set(key, value);
    return value as V[K] | undefined;
  }

  set<K extends KeyOf<V>>(key: K, value: V[K]): Promise<void> {
    return this.write(new Map([[key, value]]));
  }

  /** Writes several values as one step: after a crash, all of them or none are stored; undefined removes. */
  setMany(values: { [K in KeyOf<V>]?: V[K] | undefined }): Promise<void> {
    return this.write(new Map(Object.entries(values)));
  }

  remove(key: KeyOf<V>): Promise<void> {
    return this.write(new Map([[key, undefined]]));
  }

  /**
   * Keeps the value now and writes it at the next `flush`. Only for states that can be
   * rebuilt after a crash (a sync outcome the server will repeat), never for user changes.
   */
  setLater<K extends KeyOf<V>>(key: K, value: V[K]): void {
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
    for (const [key, value] of values) {
      this.parsed.set(key, value);
      this.dirty.delete(key);
    }
    const texts = this.loaded ?? (await this.texts());
    const changes = new Map<string, string | null>();
    const rowChanges: NonNullable<Planned["rows"]>[] = [];
    for (const [key, value] of values) {
      const planned = this.plan(key, value, texts);
      for (const [storedKey, text] of planned.changes) changes.set(storedKey, text);
      if (planned.rows !== undefined) rowChanges.push(planned.rows);
    }
    try {
      if (changes.size > 0) await this.area.write(changes);
    } catch (e) {
      // Readers must not keep values storage refused.
      for (const key of values.keys()) this.parsed.delete(key);
      throw e;
    }
    for (const [storedKey, text] of changes) {
      if (text === null) texts.delete(storedKey);
      else texts.set(storedKey, text);
    }
    for (const { key, stored, removed } of rowChanges) {
      const rows = this.storedRows.get(key);
      if (rows === undefined) continue;
      for (const [id, copy] of stored) rows.set(id, copy);
      for (const id of removed) rows.delete(id);
    }
  }

  private plan(key: string, value: unknown, texts: Map<string, string>): Planned {
    const layout = this.layouts[key as KeyOf<V>];
    const text = value === undefined ? null : layout === undefined ? JSON.stringify(value) : null;
    if (layout === undefined) return { changes: new Map([[PREFIX + key, text]]) };
    const before = this.storedRowsOf(key, layout, texts);
    const changes = new Map<string, string | null>();
    const stored = new Map<string, unknown>();
    const removed: string[] = [];
    const { head, rows } =
      value === undefined
        ? { head: null, rows: {} as Record<string, unknown> }
        : layout.split(value);
    for (const id in rows) {
      const row = rows[id];
      if (before.has(id) && sameRow(row, before.get(id))) continue;
      changes.set(rowKey(key, id), JSON.stringify(row));
      stored.set(id, copyRow(row));
    }
    for (const id of before.keys()) {
      if (Object.hasOwn(rows, id)) continue;
      changes.set(rowKey(key, id), null);
      removed.push(id);
    }
    const headText = head === null ? null : JSON.stringify({ [HEAD_MARKER]: 1, ...head });
    if (headText !== (texts.get(PREFIX + key) ?? null)) changes.set(PREFIX + key, headText);
    return { changes, rows: { key, stored, removed } };
  }

  private storedRowsOf(
    key: string,
    layout: RowLayout,
    texts: Map<string, string>,
  ): Map<string, unknown> {
    const rows = this.storedRows.get(key);
    if (rows !== undefined) return rows;
    this.readRows(key, layout, texts);
    return this.storedRows.get(key) ?? new Map<string, unknown>();
  }

  /** Joins a value from its head and rows, and notes a copy of each row as storage holds it. */
  private readRows(key: string, layout: RowLayout, texts: Map<string, string>): unknown {
    const prefix = rowKey(key, "");
    const rows: Record<string, unknown> = {};
    const copies = new Map<string, unknown>();
    for (const [storedKey, text] of texts) {
      if (!storedKey.startsWith(prefix)) continue;
      const id = storedKey.slice(prefix.length);
      const row = parseText(text);
      copies.set(id, copyRow(row));
      if (row !== undefined) rows[id] = row;
    }
    this.storedRows.set(key, copies);
    const head = parseText(texts.get(PREFIX + key));
    if (!isHead(head)) return undefined;
    const rest = { ...head };
    Reflect.deleteProperty(rest, HEAD_MARKER);
    return layout.join(rest, rows);
  }

  /** Values an earlier build stored whole move to rows once, all in one step. */
  private async moveWholeValues(texts: Map<string, string>): Promise<void> {
    const changes = new Map<string, string | null>();
    for (const [key, layout] of Object.entries(this.layouts) as [string, RowLayout][]) {
      const value = parseText(texts.get(PREFIX + key));
      if (value === undefined || value === null || isHead(value)) continue;
      const { head, rows } = layout.split(value);
      for (const id in rows) changes.set(rowKey(key, id), JSON.stringify(rows[id]));
      changes.set(PREFIX + key, JSON.stringify({ [HEAD_MARKER]: 1, ...head }));
    }
    if (changes.size === 0) return;
    await this.area.write(changes);
    for (const [storedKey, text] of changes) if (text !== null) texts.set(storedKey, text);
  }
}

const rowKey = (key: string, id: string) => `${PREFIX}${key}/${id}`;

/** In-memory store of JSON texts: each set keeps its own copy, so callers can't alias it. */
export class MemoryStore<V extends Schema = Record<string, unknown>> implements TypedStore<V> {
  private readonly values = new Map<string, string>();

  get<K extends KeyOf<V>>(key: K): Promise<V[K] | undefined> {
    const text = this.values.get(key);
    return Promise.resolve(text === undefined ? undefined : (JSON.parse(text) as V[K]));
  }

  set<K extends KeyOf<V>>(key: K, value: V[K]): Promise<void> {
    this.values.set(key, JSON.stringify(value));
    return Promise.resolve();
  }

  remove(key: KeyOf<V>): Promise<void> {
    this.values.delete(key);
    return Promise.resolve();
  }
}
