import { IDBFactory, IDBObjectStore } from "fake-indexeddb";
import { afterEach, describe, expect, it, vi } from "vitest";
import { IndexedDbArea } from "./indexed-db-area";
import { LOCAL_ROW_LAYOUTS, type LocalValues } from "./keys";
import { LocalStore } from "./kv-store";
import type { PersistentArea } from "./persistent-area";
import type { Cache, OutboxEntry } from "./records";

const row = (id: string, version = 1) => ({
  id,
  vaultId: "v1",
  encOverview: `o-${id}`,
  encDetails: `d-${id}`,
  version,
  seq: version,
  deletedAt: null,
  updatedAt: "2026-01-01T00:00:00.000Z",
  pending: false,
});
const entry = (itemId: string, kind: OutboxEntry["kind"] = "update"): OutboxEntry => ({
  kind,
  itemId,
  vaultId: "v1",
  baseVersion: 1,
  rev: 0,
});
const vaults = [{ id: "v1", name: "Personal" }] as unknown as Cache["vaults"];

const open = (area: PersistentArea) => new LocalStore<LocalValues>(area, LOCAL_ROW_LAYOUTS);

/** Records every batch the store hands to storage. */
function watched(area: PersistentArea): {
  area: PersistentArea;
  batches: Map<string, string | null>[];
} {
  const batches: Map<string, string | null>[] = [];
  return {
    batches,
    area: {
      readAll: () => area.readAll(),
      write: (changes) => {
        batches.push(new Map(changes));
        return area.write(changes);
      },
    },
  };
}

afterEach(() => {
  vi.restoreAllMocks();
});

describe("local store rows", () => {
  it("a store written whole by an earlier build opens with every item and outbox entry, moved once", async () => {
    const factory = new IDBFactory();
    const old: Cache = { cursor: 7, vaults, items: { b: row("b"), a: row("a", 2), c: row("c") } };
    const outbox = [entry("c", "create"), entry("a"), entry("b", "trash")];
    await new IndexedDbArea(factory).write(
      new Map([
        ["obelin:cache", JSON.stringify(old)],
        ["obelin:outbox", JSON.stringify(outbox)],
        ["obelin:meta", '{"lastSync":null,"conflicts":2}'],
      ]),
    );

    const first = watched(new IndexedDbArea(factory));
    const store = open(first.area);
    expect(await store.get("cache")).toEqual(old);
    expect(await store.get("outbox")).toEqual(outbox);
    expect(await store.get("meta")).toEqual({ lastSync: null, conflicts: 2 });
    expect(first.batches).toHaveLength(1);
    expect([...(first.batches[0]?.keys() ?? [])].sort()).toEqual([
      "obelin:cache",
      "obelin:cache/a",
      "obelin:cache/b",
      "obelin:cache/c",
      "obelin:outbox",
      "obelin:outbox/a",
      "obelin:outbox/b",
      "obelin:outbox/c",
    ]);

    const again = watched(new IndexedDbArea(factory));
    const reopened = open(again.area);
    expect(await reopened.get("cache")).toEqual(old);
    expect(await reopened.get("outbox")).toEqual(outbox);
    expect(again.batches).toHaveLength(0);
  });

  it("a save writes only the changed row, its outbox entry and the heads, whatever the vault holds", async () => {
    const factory = new IDBFactory();
    const items = Object.fromEntries(
      Array.from({ length: 500 }, (_, i) => [`i${String(i)}`, row(`i${String(i)}`)]),
    );
    await open(new IndexedDbArea(factory)).setMany({
      cache: { cursor: 1, vaults, items },
      outbox: [],
    });

    const watch = watched(new IndexedDbArea(factory));
    const store = open(watch.area);
    const cache = (await store.get("cache")) as Cache;
    const outbox = (await store.get("outbox")) as OutboxEntry[];
    // Rows are changed in place, as staging does.
    const changed = cache.items.i42;
    if (changed === undefined) throw new Error("row missing");
    changed.encDetails = "d-new";
    changed.pending = true;
    Reflect.deleteProperty(cache.items, "i7");
    outbox.push(entry("i42"));
    await store.setMany({ cache, outbox });
    expect([...(watch.batches[0]?.entries() ?? [])].sort()).toEqual([
      ["obelin:cache/i42", JSON.stringify({ ...row("i42"), encDetails: "d-new", pending: true })],
      ["obelin:cache/i7", null],
      ["obelin:outbox", JSON.stringify({ rows: 1, order: ["i42"] })],
      ["obelin:outbox/i42", JSON.stringify(entry("i42"))],
    ]);

    // Unchanged values write nothing; a second change of the same row is seen again.
    await store.setMany({ cache, outbox });
    expect(watch.batches).toHaveLength(1);
    changed.version = 9;
    await store.set("cache", cache);
    expect([...(watch.batches[1]?.keys() ?? [])]).toEqual(["obelin:cache/i42"]);

    const reopened = open(new IndexedDbArea(factory));
    expect(await reopened.get("cache")).toEqual(cache);
    expect(await reopened.get("outbox")).toEqual([entry("i42")]);

    // Sign-out removes the heads and every row.
    await reopened.setMany({ cache: undefined, outbox: undefined });
    expect((await new IndexedDbArea(factory).readAll()).size).toBe(0);
  });

  it.each([
    [
      "refuses the outbox row as it is made",
      () => {
        throw new DOMException("no space", "QuotaExceededError");
      },
    ],
    [
      "aborts the transaction",
      (store: IDBObjectStore) => {
        store.transaction.abort();
      },
    ],
  ])("a write whose storage %s leaves neither the row nor its outbox entry", async (_, fault) => {
    const factory = new IDBFactory();
    const store = open(new IndexedDbArea(factory));
    await store.setMany({ cache: { cursor: 1, vaults, items: { a: row("a") } }, outbox: [] });

    const put = Reflect.get(IDBObjectStore.prototype, "put") as (
      this: IDBObjectStore,
      value: unknown,
      key?: IDBValidKey,
    ) => IDBRequest<IDBValidKey>;
    vi.spyOn(IDBObjectStore.prototype, "put").mockImplementation(function (
      this: IDBObjectStore,
      value: unknown,
      key?: IDBValidKey,
    ) {
      const request = put.call(this, value, key);
      if (key === "obelin:outbox/b") fault(this);
      return request;
    });
    const cache = (await store.get("cache")) as Cache;
    cache.items.b = row("b");
    await expect(store.setMany({ cache, outbox: [entry("b", "create")] })).rejects.toThrow();
    vi.restoreAllMocks();

    const expected = { cursor: 1, vaults, items: { a: row("a") } };
    expect(await store.get("cache")).toEqual(expected);
    expect(await store.get("outbox")).toEqual([]);
    const reopened = open(new IndexedDbArea(factory));
    expect(await reopened.get("cache")).toEqual(expected);
    expect(await reopened.get("outbox")).toEqual([]);

    // The store still writes what it refused before once storage takes it.
    cache.items.b = row("b");
    await store.setMany({ cache, outbox: [entry("b", "create")] });
    expect(await open(new IndexedDbArea(factory)).get("outbox")).toEqual([entry("b", "create")]);
  });
});
