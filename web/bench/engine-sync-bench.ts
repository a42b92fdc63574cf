/**
 * Vault engine part two figures in Node: unlock to the first item list with 10,000 items
 * (production key derivation), the bridge `search` latency over them, and a full sync of
 * 10,000 items to an empty device through the real server (when it is built).
 */
import { Engine } from "../src/engine/engine";
import { lock, unlock } from "../src/engine/session/unlock";
import { searchHandler } from "../src/engine/handlers/search";
import { listItems } from "../src/engine/items/item-ops";
import { createAccount } from "../src/engine/session/create-account";
import { signIn } from "../src/engine/session/sign-in";
import { MemoryStorageArea } from "../src/engine/store/persistent-area";
import { fastKeyOps } from "../src/engine/testing/fast-kdf";
import { fillItems, WORDS } from "./fill-items";
import { serverBinary, startServer } from "../tests/support/server";

const ITEMS = 10000;
const PASSWORD = "correct horse battery staple";

const print = (label: string, value: string) => {
  console.log(`${label.padEnd(60)} ${value}`);
};
const quantile = (values: number[], q: number) =>
  [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * q))] ??
  0;

async function benchUnlockAndSearch(): Promise<void> {
  const storage = new MemoryStorageArea();
  const first = new Engine({ storage });
  await createAccount(first, { serverUrl: null, email: "bench@example.com", password: PASSWORD });
  await fillItems(first, ITEMS);
  await lock(first);

  // A fresh engine over the same storage: the vault window after a restart.
  const engine = new Engine({ storage });
  let start = performance.now();
  await unlock(engine, PASSWORD);
  const items = await listItems(engine);
  print(
    `unlock to first listItems, ${String(items.length)} items (650000 iterations)`,
    `${(performance.now() - start).toFixed(0)} ms`,
  );
  start = performance.now();
  await listItems(engine);
  print("listItems again (decrypted cache warm)", `${(performance.now() - start).toFixed(0)} ms`);

  const times: number[] = [];
  for (let i = 0; i < 200; i++) {
    const query = WORDS[i % WORDS.length] ?? "";
    start = performance.now();
    await searchHandler(engine, {
      query,
      url: "https://alpha1.example.com",
      includeUsername: true,
    });
    times.push(performance.now() - start);
  }
  print(
    "search handler, one-word query over 10,000 items",
    `median ${quantile(times, 0.5).toFixed(1)} ms, p99 ${quantile(times, 0.99).toFixed(1)} ms`,
  );
}

async function benchFullSync(): Promise<void> {
  if (serverBinary() === null) {
    print("full sync of 10,000 items", "skipped: obelin-server not built (set OBELIN_SERVER_BIN)");
    return;
  }
  const server = await startServer();
  try {
    const a = new Engine({ storage: new MemoryStorageArea(), keyOps: fastKeyOps });
    const secretKey = await createAccount(a, {
      serverUrl: server.url,
      email: "sync-bench@example.com",
      password: PASSWORD,
    });
    await fillItems(a, ITEMS);
    let start = performance.now();
    await a.sync();
    print(
      "upload of 10,000 staged creates (one request each)",
      `${(performance.now() - start).toFixed(0)} ms`,
    );
    const b = new Engine({ storage: new MemoryStorageArea(), keyOps: fastKeyOps });
    start = performance.now();
    await signIn(b, {
      serverUrl: server.url,
      email: "sync-bench@example.com",
      secretKey,
      password: PASSWORD,
    });
    const count = (await listItems(b)).length;
    print(
      `sign-in and full sync to an empty device, ${String(count)} items (test KDF)`,
      `${(performance.now() - start).toFixed(0)} ms`,
    );
  } finally {
    await server.stop();
  }
}

await benchUnlockAndSearch();
await benchFullSync();
