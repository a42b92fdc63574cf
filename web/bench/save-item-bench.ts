/**
 * `saveItem` of one login beside 10 and 10,000 items, over IndexedDB (fake-indexeddb in
 * Node), for a synced account whose server is away: each save writes its cache row and
 * outbox entry. Also times the restart: a fresh engine unlocking (test KDF) to the first list.
 * Each save starts a sync pass, which fails at once here; with SAVE_BENCH_NO_SYNC=1 the
 * figure is the save alone.
 */
import { IDBFactory } from "fake-indexeddb";
import { Engine } from "../src/engine/engine";
import { listItems, saveItem } from "../src/engine/items/item-ops";
import { createAccount } from "../src/engine/session/create-account";
import { lock, unlock } from "../src/engine/session/unlock";
import { IndexedDbArea } from "../src/engine/store/indexed-db-area";
import { fastKeyOps } from "../src/engine/testing/fast-kdf";
import { fillItems } from "./fill-items";

const PASSWORD = "correct horse battery staple";
const SAVES = 30;
const label = `${process.argv[2] ?? "this build"}${process.env.SAVE_BENCH_NO_SYNC === "1" ? ", no sync pass" : ""}`;

const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;
const print = (what: string, value: string) => {
  console.log(`${`[${label}] ${what}`.padEnd(64)} ${value}`);
};
// The server is away: every request fails at once, as offline.
const offline: typeof fetch = () => Promise.reject(new TypeError("network is down"));
const engineOver = (factory: IDBFactory) =>
  new Engine({ storage: new IndexedDbArea(factory), keyOps: fastKeyOps, fetch: offline });

async function bench(count: number): Promise<void> {
  const factory = new IDBFactory();
  const first = engineOver(factory);
  await createAccount(first, { serverUrl: null, email: "bench@example.com", password: PASSWORD });
  const profile = await first.requireProfile();
  await first.local.set("profile", { ...profile, serverUrl: "http://127.0.0.1:9" });
  await fillItems(first, count);
  // As after a sync: every item on the server, nothing pending.
  await first.exclusive(async () => {
    const cache = await first.loadCache();
    for (const row of Object.values(cache.items))
      Object.assign(row, { version: 1, pending: false });
    await first.local.setMany({ cache, outbox: [] });
  });
  await lock(first);

  const engine = engineOver(factory);
  let start = performance.now();
  await unlock(engine, PASSWORD);
  const listed = (await listItems(engine)).length;
  print(
    `restart: unlock to first list, ${String(listed)} items (test KDF)`,
    `${(performance.now() - start).toFixed(0)} ms`,
  );

  const vaultId = (await engine.loadCache()).vaults[0]?.id ?? "";
  const times: number[] = [];
  if (process.env.SAVE_BENCH_NO_SYNC === "1")
    Object.assign(engine, { sync: () => Promise.resolve() });
  for (let i = 0; i < SAVES; i++) {
    const draft = {
      vaultId,
      overview: {
        category: "login",
        title: `Saved login ${String(i)}`,
        urls: ["https://accounts.example.com/login"],
      },
      details: {
        fields: { username: "someone@example.com", password: `x7#Kp2!vQz9-${String(i)}`, totp: "" },
      },
    };
    start = performance.now();
    await saveItem(engine, draft);
    times.push(performance.now() - start);
  }
  print(
    `saveItem of one login beside ${String(count)} items (median of ${String(SAVES)})`,
    `${median(times).toFixed(1)} ms`,
  );
  if ((await engine.loadOutbox()).length < SAVES) throw new Error("saves left no outbox entries");
}

await bench(10);
await bench(10000);
