// Vault engine figures in the real vault window (WebKitGTK) with 10,000 items:
// sign-in and full sync to an empty device, unlock to the first item list
// (every row opened; from the sealed snapshot in the same page and after a
// restart), a save beside them, and the `search` handler's latency for a
// one-word query; then the vault window's own list: a keystroke in the search field to the
// filtered list painted, and scrolling through every row. Needs a build with
// OBELIN_TEST_AUTOMATION and the server.
//   tests/e2e/with-display.sh node bench/vault_webkit_bench.mjs   [ITEMS=10000] [ONLY=list]
// ONLY=list skips the engine figures. The program draws as in use, without compositing;
// COMPOSITED=1 measures the composited drawing it keeps for WebDriver's screenshots instead.
// To measure web content newer than the program's own,
// point GLib's resource overlay at a fresh `vite build`:
//   G_RESOURCE_OVERLAYS=/app/obelin/web=$PWD/web/dist

import { execFileSync } from "node:child_process";
import { fileURLToPath } from "node:url";
import { Desktop, sleep, waitFor } from "../tests/e2e/lib/desktop.mjs";
import { SyncServer } from "../tests/e2e/lib/server.mjs";

const webDir = fileURLToPath(new URL("../web", import.meta.url));
const items = Number(process.env.ITEMS ?? "10000");
const listOnly = process.env.ONLY === "list";
const drawAsInUse = process.env.COMPOSITED !== "1";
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

// Each key goes in as the page's own input event; it counts until the list pane has stopped
// changing and the frame after its last change is painted, so a deferred render is included.
const TYPE_QUERY = `const input = document.querySelector(".list-pane input.search-input");
  const pane = document.querySelector(".list-pane");
  if (!input || !pane) throw new Error("no item list on screen");
  const setValue = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set;
  const frame = () => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
  let changed = 0;
  const watch = new MutationObserver(() => { changed++; });
  watch.observe(pane, { subtree: true, childList: true, attributes: true, characterData: true });
  try {
    for (let i = 0; i < 3; i++) await frame();
    let seen = changed;
    const start = performance.now();
    setValue.call(input, args[0]);
    input.dispatchEvent(new InputEvent("input", { bubbles: true, inputType: "insertText" }));
    let painted = performance.now();
    for (let quiet = 0; quiet < 3; ) {
      await frame();
      if (changed !== seen) { seen = changed; painted = performance.now(); quiet = 0; } else quiet++;
    }
    return painted - start;
  } finally {
    watch.disconnect();
  }`;

const SCROLL_LIST = `const list = document.querySelector(".item-list");
  if (!list) throw new Error("no item list on screen");
  const frame = () => new Promise((r) => requestAnimationFrame(r));
  if (args[1]) list.scrollTop = 0;
  await frame();
  const times = [];
  let last = performance.now();
  while (list.scrollTop + list.clientHeight < list.scrollHeight - 1 && times.length < args[0]) {
    list.scrollTop += 480;
    await frame();
    const now = performance.now();
    times.push(now - last);
    last = now;
  }
  return times;`;

// After an unlock the page decrypts and snapshots the listing; typing figures wait for quiet.
async function settle(desktop) {
  const end = Date.now() + 300000;
  for (let calm = 0; calm < 5 && Date.now() < end; await sleep(1000)) {
    const r = await desktop
      .in("main", `const t = performance.now(); for (let i = 0; i < 10; i++) await new Promise((r) => setTimeout(r, 0)); return performance.now() - t;`)
      .catch(() => ({ ok: false }));
    calm = r.ok && r.value < 30 ? calm + 1 : 0;
  }
}

async function measureList(desktop) {
  await waitFor(async () => (await desktop.in("main", `return document.querySelectorAll(".item-list [role=option]").length;`)).value > 0, "the item list", 120000);
  await settle(desktop);
  // Without the window's stylesheet the list is no scroll container and every row is drawn.
  const layout = await desktop.in("main", `const l = document.querySelector(".item-list"); return { rows: l.querySelectorAll("[role=option]").length, scrolls: l.scrollHeight > l.clientHeight };`);
  print("item list rows in the page, list scrolls", `${layout.value.rows}, ${layout.value.scrolls}`);
  const keys = [];
  for (let round = 0; round < 2; round++) {
    for (const word of ["echo account 12", "alpha 9"]) {
      for (let i = 1; i <= word.length + 1; i++) {
        const r = await desktop.in("main", TYPE_QUERY, i > word.length ? "" : word.slice(0, i));
        if (!r.ok) throw new Error(r.error);
        keys.push(r.value);
      }
    }
  }
  print(`keystroke → filtered list painted (${keys.length} keys)`, `median ${quantile(keys, 0.5).toFixed(1)} ms, p90 ${quantile(keys, 0.9).toFixed(1)} ms, worst ${Math.max(...keys).toFixed(1)} ms`);
  // The driver's script timeout bounds one call; a few calls cover the whole list.
  const frames = [];
  for (let part = 0; part < 12; part++) {
    const r = await desktop.in("main", SCROLL_LIST, 100, part === 0);
    if (!r.ok) throw new Error(r.error);
    frames.push(...r.value);
    if (r.value.length < 100) break;
  }
  const long = frames.filter((f) => f > 17).length;
  print(`scroll through the list, 480 px a frame (${frames.length} frames)`, `median ${quantile(frames, 0.5).toFixed(1)} ms, longest ${Math.max(...frames).toFixed(1)} ms, ${long} over one frame`);
}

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
  desktop = await Desktop.start({ drawAsInUse });
  await desktop.automation("state");
  const signIn = await timed(desktop, "signIn", { serverUrl: account.serverUrl, email: account.email, secretKey: account.secretKey, password: account.password });
  if (!signIn.ok) throw new Error(signIn.error);
  const listed = await desktop.automation("listItems");
  print(`sign-in and full sync to an empty device, ${listed.length} items`, `${signIn.value.ms.toFixed(0)} ms`);
  if (!listOnly) await engineFigures(desktop, account);
  await measureList(desktop);
} finally {
  await desktop?.cleanup();
  await server.cleanup();
}

// Unlock, save and search figures; the program is restarted on the way and left unlocked.
async function engineFigures(desktop, account) {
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
}
