/**
 * Makes an account with many items on a running server and prints how to sign in to it,
 * for benchmarks of other devices (the vault window). Production key derivation.
 * SERVER_URL=http://127.0.0.1:8787 ITEMS=10000 sh bench/fill-account.sh
 */
import { Engine } from "../src/engine/engine";
import { createAccount } from "../src/engine/session/create-account";
import { MemoryStorageArea } from "../src/engine/store/persistent-area";
import { fillItems } from "./fill-items";

const serverUrl = process.env.SERVER_URL ?? "";
const count = Number(process.env.ITEMS ?? "10000");
const password = "correct horse battery staple";
const email = `bench-${String(Date.now())}@example.com`;

const engine = new Engine({ storage: new MemoryStorageArea() });
const secretKey = await createAccount(engine, { serverUrl, email, password });
await fillItems(engine, count);
const started = performance.now();
await engine.sync();
const state = await engine.state();
if (state.pending !== 0)
  throw new Error(`upload stopped with ${String(state.pending)} left: ${String(state.syncError)}`);
console.error(`uploaded ${String(count)} items in ${(performance.now() - started).toFixed(0)} ms`);
console.log(JSON.stringify({ serverUrl, email, secretKey, password, items: count }));
