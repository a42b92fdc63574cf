import { describe, expect, it } from "vitest";
import { lock, unlock } from "../src/engine/session/unlock";
import {
  emptyTrash,
  listItems,
  purgeItem,
  restoreItem,
  saveItem,
  trashItem,
} from "../src/engine/items/item-ops";
import type { Engine } from "../src/engine/engine";
import { haveServer, useTestServer } from "./support/test-server";
import { MemoryStorageArea } from "../src/engine/store/persistent-area";
import { newLogin, pairedDevices, PASSWORD } from "./support/accounts";
import { testDevice } from "./support/engines";

async function titles(engine: Engine, trashed = false): Promise<string[]> {
  return (await listItems(engine))
    .filter((i) => i.trashed === trashed)
    .map((i) => i.overview.title);
}

describe.runIf(haveServer)("two devices against the real server", () => {
  const server = useTestServer();

  const pair = () => pairedDevices(server().url);

  it("create, edit, trash, restore and purge travel between devices", async () => {
    const { a, b } = await pair();
    expect((await a.engine.state()).serverUrl).toBe(server().url);
    const item = await newLogin(a.engine, "Bank");
    await a.engine.sync();
    await b.engine.sync();
    expect(await titles(b.engine)).toEqual(["Bank"]);

    await saveItem(b.engine, { ...item, overview: { ...item.overview, title: "Bank of B" } });
    await b.engine.sync();
    await a.engine.sync();
    expect(await titles(a.engine)).toEqual(["Bank of B"]);

    await trashItem(a.engine, item.id);
    await a.engine.sync();
    await b.engine.sync();
    expect(await titles(b.engine, true)).toEqual(["Bank of B"]);

    await restoreItem(b.engine, item.id);
    await b.engine.sync();
    await a.engine.sync();
    expect(await titles(a.engine)).toEqual(["Bank of B"]);

    await purgeItem(a.engine, item.id);
    await a.engine.sync();
    await b.engine.sync();
    expect(await listItems(b.engine)).toEqual([]);
    expect((await a.engine.state()).pending).toBe(0);
    expect((await b.engine.state()).syncError).toBeNull();
  });

  it("a create trashed before any sync never reaches the server; emptyTrash counts", async () => {
    const { a } = await pair();
    a.control.offline = true;
    const item = await newLogin(a.engine, "Scratch");
    await trashItem(a.engine, item.id);
    expect(await a.engine.loadOutbox()).toEqual([]);
    a.control.offline = false;
    const kept = await newLogin(a.engine, "Kept");
    await a.engine.sync();
    await trashItem(a.engine, kept.id);
    expect(await emptyTrash(a.engine)).toBe(1);
    await a.engine.sync();
    expect(await listItems(a.engine)).toEqual([]);
    const mentions = a.requests.filter(
      (r) => r.path.includes(item.id) || JSON.stringify(r.body ?? null).includes(item.id),
    );
    expect(mentions).toEqual([]);
  });

  it("offline edits stay in the outbox and sync later", async () => {
    const { a, b } = await pair();
    a.control.offline = true;
    await newLogin(a.engine, "Offline one");
    await a.engine.sync();
    const state = await a.engine.state();
    expect(state.online).toBe(false);
    expect(state.pending).toBe(1);
    expect(state.syncError).toBe("Offline — changes are saved on this device and will sync later");
    await lock(a.engine);
    await unlock(a.engine, PASSWORD);
    a.control.offline = false;
    await a.engine.sync();
    expect((await a.engine.state()).pending).toBe(0);
    expect((await a.engine.state()).online).toBe(true);
    await b.engine.sync();
    expect(await titles(b.engine)).toEqual(["Offline one"]);
  });

  it("a change sent but not recorded before a crash is resent without a conflict copy", async () => {
    const { a } = await pairedDevices(server().url);
    const item = await newLogin(a.engine, "Before");
    await a.engine.sync();
    await saveItem(a.engine, { ...item, overview: { ...item.overview, title: "After" } });
    const beforeSync = new Map(a.storage.entries);
    await a.engine.sync();
    expect((await a.engine.state()).pending).toBe(0);

    // The window dies after the server took the update but before the outcome was stored.
    const storage = new MemoryStorageArea();
    for (const [key, value] of beforeSync) storage.setItem(key, value);
    const restarted = testDevice({ storage });
    expect((await restarted.engine.state()).pending).toBe(1);
    await unlock(restarted.engine, PASSWORD);
    await restarted.engine.sync();
    expect(await restarted.engine.state()).toMatchObject({
      pending: 0,
      conflicts: 0,
      syncError: null,
    });
    expect(await titles(restarted.engine)).toEqual(["After"]);
  });
});
