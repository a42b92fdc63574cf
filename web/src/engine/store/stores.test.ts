import { indexedDB } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { FileStore } from "./file-store";
import { LocalStore, MemoryStorageArea, MemoryStore } from "./kv-store";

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
