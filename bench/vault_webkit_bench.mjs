// Vault engine figures in the real vault window (WebKitGTK) with 10,000 items:
// sign-in and full sync to an empty device, unlock to the first item list
// (every row opened; from the sealed snapshot in the same page and after a
// restart), a save beside them, and the `search` handler's latency for a
// one-word query. Needs a build with OBELIN_TEST_AUTOMATION and the server.
//   tests/e2e/with-display.sh node bench/vault_webkit_bench.mjs   [ITEMS=10000]

import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { Desktop, sleep } from "../tests/e2e/lib/desktop.mjs";
import { SyncServer } from "../tests/e2e/lib/server.mjs";

const webDir = fileURLToPath(new URL("../web", import.meta.url));
const items = Number(process.env.ITEMS ?? "10000");
const print = (label, value) => console.log(`${label.padEnd(58)} ${value}`);
const quantile = (values, q) => [...values].sort((a, b) => a - b)[Math.min(values.length - 1, Math.floor(values.length * q))];

// Timed inside the page, so WebDriver's own round trip is not counted.
const timed = (desktop, name, ...args) =>
  desktop.in(
    "main",
    `const t = performance.now();
     const value = await window.__obelinAutomation[args[0]](...args.slice(1));
     return { ms: performance.now() - t, count: Array.isArray(value) ? value.length : null };`,
    name,
    ...args,
  );

async function unlockToList(desktop, password) {
  const r = await desktop.in(
    "main",
    `const a = window.__obelinAutomation;
     const t = performance.now();
     await a.unlock(args[0]);
     const list = await a.listItems();
     return { ms: performance.now() - t, count: list.length };`,
    password,
  );
  if (!r.ok) throw new Error(r.error);
  return r.value;
}

const server = await SyncServer.start();
let desktop;
try {
  const account = JSON.parse(
    execFileSync("sh", ["bench/fill-account.sh"], { cwd: webDir, env: { ...process.env, SERVER_URL: server.url, ITEMS: String(items) }, stdio: ["ignore", "pipe", "inherit"] }).toString(),
  );
  desktop = await Desktop.start();
  await desktop.automation("state");
  const signIn = await timed(desktop, "signIn", { serverUrl: account.serverUrl, email: account.email, secretKey: account.secretKey, password: account.password });
  if (!signIn.ok) throw new Error(signIn.error);
  const listed = await desktop.automation("listItems");
  print(`sign-in and full sync to an empty device, ${listed.length} items`, `${signIn.value.ms.toFixed(0)} ms`);

  // Before any snapshot of decrypted items exists, every row is opened.
  await desktop.automation("lock");
  const first = await unlockToList(desktop, account.password);
  print("unlock to first listItems, every row opened", `${first.ms.toFixed(0)} ms`);
  await sleep(3000); // the snapshot is written 2 s after the listing

  const warm = [];
  for (let i = 0; i < 5; i++) {
    await desktop.automation("lock");
    warm.push((await unlockToList(desktop, account.password)).ms);
  }
  print("unlock to first listItems, from the snapshot (5 runs)", warm.map((ms) => ms.toFixed(0)).join(", ") + " ms");

  await desktop.stop();
  await desktop.launch();
  await desktop.automation("state");
  const cold = await unlockToList(desktop, account.password);
  print(`unlock to first listItems after a restart, ${cold.count} items`, `${cold.ms.toFixed(0)} ms`);

  const saves = await desktop.in(
    "main",
    `const a = window.__obelinAutomation;
     const vault = await a.defaultVault();
     const times = [];
     for (let i = 0; i < 10; i++) {
       const t = performance.now();
       await a.saveItem({ vaultId: vault.id, overview: { category: "login", title: "bench save " + i }, details: { fields: { password: "x" + i } } });
       times.push(performance.now() - t);
     }
     return times;`,
  );
  print("saveItem of a new login beside them (10 runs)", `median ${quantile(saves.value, 0.5).toFixed(0)} ms, max ${Math.max(...saves.value).toFixed(0)} ms`);

  const search = await desktop.in(
    "main",
    `const a = window.__obelinAutomation;
     const words = ["alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india", "juliet"];
     const times = [];
     for (let i = 0; i < 300; i++) {
       const t = performance.now();
       await a.search({ query: words[i % words.length], url: "https://alpha1.example.com", includeUsername: true });
       times.push(performance.now() - t);
     }
     return times;`,
  );
  const times = search.value.slice(20);
  print("search handler, one-word query (280 runs after 20 warm-up)", `median ${quantile(times, 0.5).toFixed(1)} ms, p99 ${quantile(times, 0.99).toFixed(1)} ms`);
} finally {
  await desktop?.cleanup();
  await server.cleanup();
}
