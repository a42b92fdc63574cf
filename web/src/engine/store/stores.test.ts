import { IDBFactory, indexedDB } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { FileStore } from "./file-store";
import { IndexedDbArea, type LegacyArea } from "./indexed-db-area";
import { LocalStore, MemoryStore } from "./kv-store";
import { MemoryStorageArea } from "./persistent-area";

function legacyStorage(
  entries: Record<string, string>,
): LegacyArea & { entries: Map<string, string> } {
  const map = new Map(Object.entries(entries));
  return {
    entries: map,
    get length() {
      return map.size;
    },
    key: (i) => [...map.keys()][i] ?? null,
    getItem: (k) => map.get(k) ?? null,
    removeItem: (k) => map.delete(k),
  };
}

describe("stores", () => {
  it("the local store prefixes keys, writes through at once and reads bad JSON as absent", async () => {
    const area = new MemoryStorageArea();
    const store = new LocalStore(area);
    await store.set("cache", { cursor: 3 });
    expect(area.getItem("obelin:cache")).toBe('{"cursor":3}');
    area.setItem("obelin:meta", "{not json");
    expect(await store.get("meta")).toBeUndefined();
    expect(await new LocalStore(area).get("cache")).toEqual({ cursor: 3 });
  });

  it("a refused write leaves readers with what storage holds", async () => {
    const area = new MemoryStorageArea();
    const store = new LocalStore(area);
    await store.setMany({ cache: { cursor: 1 }, outbox: [] });
    area.write = () => Promise.reject(new Error("quota"));
    await expect(
      store.setMany({ cache: { cursor: 2 }, outbox: [{ kind: "create" }] }),
    ).rejects.toThrow("quota");
    expect(await store.get("cache")).toEqual({ cursor: 1 });
    expect(await store.get("outbox")).toEqual([]);
  });

  it("the indexed database keeps values across pages, writes several at once and takes over localStorage's", async () => {
    const factory = new IDBFactory();
    const legacy = legacyStorage({
      "obelin:profile": '{"email":"a@example.com"}',
      "other:key": "1",
    });
    const first = new LocalStore(new IndexedDbArea(factory, legacy));
    expect(await first.get("profile")).toEqual({ email: "a@example.com" });
    expect([...legacy.entries.keys()]).toEqual(["other:key"]);
    await first.setMany({ cache: { cursor: 7 }, outbox: [{ kind: "create" }] });
    await first.remove("profile");
    first.setLater("meta", { conflicts: 1 });
    await first.flush();

    const reopened = new LocalStore(
      new IndexedDbArea(factory, legacyStorage({ "obelin:profile": "{}" })),
    );
    expect(await reopened.get("cache")).toEqual({ cursor: 7 });
    expect(await reopened.get("outbox")).toEqual([{ kind: "create" }]);
    expect(await reopened.get("meta")).toEqual({ conflicts: 1 });
    // Storage already has entries: a stale localStorage copy is not brought back.
    expect(await reopened.get("profile")).toBeUndefined();
  });

  it("the session store keeps copies", async () => {
    const store = new MemoryStore();
    const value = { token: "a" };
    await store.set("unlocked", value);
    value.token = "b";
    expect(await store.get("unlocked")).toEqual({ token: "a" });
  });

  it("the file store keeps values in obelin-files", async () => {
    const files = new FileStore(indexedDB);
    await files.set("file:1", "c2VhbGVk");
    expect(await files.get("file:1")).toBe("c2VhbGVk");
    await files.remove("file:1");
    expect(await files.get("file:1")).toBeUndefined();
  });
});
