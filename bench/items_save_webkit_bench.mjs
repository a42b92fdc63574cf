// Save in the item editor → item list updated, in WebKitGTK (MiniBrowser driven by
// WebKitWebDriver) with 10,000 items synced from a real server. The page is the built
// web content served on loopback with the mock native layer. Timed inside the page: from
// the press of "Save" to the frame after the renamed row appears in the list.
//   (cd web && npx vite build) && tests/e2e/with-display.sh node bench/items_save_webkit_bench.mjs   [ITEMS=10000]

import { execFileSync } from "node:child_process";
import { join } from "node:path";
import { fileURLToPath } from "node:url";
import { SyncServer } from "../tests/e2e/lib/server.mjs";
import { serveDirectory } from "../tests/e2e/lib/static-server.mjs";
import { WebDriver } from "../tests/e2e/lib/webdriver.mjs";

const webDir = fileURLToPath(new URL("../web", import.meta.url));
const dist = join(webDir, "dist");
const items = Number(process.env.ITEMS ?? "10000");
const runs = Number(process.env.RUNS ?? "7");
const miniBrowser = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser";
const print = (label, value) => console.log(`${label.padEnd(58)} ${value}`);
const web = await serveDirectory(dist);
const origin = web.url;

const server = await SyncServer.start({ allowOrigins: [origin] });
let driver;
try {
  const account = JSON.parse(
    execFileSync("sh", ["bench/fill-account.sh"], { cwd: webDir, env: { ...process.env, SERVER_URL: server.url, ITEMS: String(items) }, stdio: ["ignore", "pipe", "inherit"] }).toString(),
  );
  driver = await WebDriver.start(process.env);
  const session = await driver.request("POST", "/session", {
    capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary: miniBrowser, args: ["--automation"] } } },
  });
  driver.session = session.sessionId;
  await driver.cmd("POST", "/timeouts", { script: 600_000 });
  await driver.navigate(origin + "/index.html");
  const signedIn = await driver.run(
    `for (let i = 0; i < 600 && !window.__obelinAutomation; i++) await new Promise((r) => setTimeout(r, 100));
     const a = window.__obelinAutomation;
     if (!a) throw new Error("no automation handle");
     await a.signIn(args[0]);
     const wait = async (test) => { for (let i = 0; i < 1200; i++) { const v = test(); if (v) return v; await new Promise((r) => setTimeout(r, 50)); } throw new Error("timed out"); };
     await wait(() => document.querySelector('[role="listbox"] [role="option"]'));
     return (await a.listItems()).length;`,
    { serverUrl: account.serverUrl, email: account.email, secretKey: account.secretKey, password: account.password },
  );
  if (!signedIn.ok) throw new Error(signedIn.error);
  print(`items in the vault window`, String(signedIn.value));

  const times = await driver.run(
    `const wait = async (test) => { for (let i = 0; i < 1200; i++) { const v = test(); if (v) return v; await new Promise((r) => setTimeout(r, 20)); } throw new Error("timed out"); };
     const button = (name, root = document) => [...root.querySelectorAll("button")].find((b) => b.textContent.trim() === name);
     const frame = () => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));
     const setInput = (input, value) => {
       Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value").set.call(input, value);
       input.dispatchEvent(new Event("input", { bubbles: true }));
     };
     (await wait(() => document.querySelector('[role="listbox"] [role="option"]'))).click();
     const times = [];
     for (let i = 0; i < args[0]; i++) {
       const toolbar = await wait(() => document.querySelector('[role="toolbar"]'));
       button("Edit", toolbar).click();
       const title = await wait(() => [...document.querySelectorAll("label")].find((l) => l.textContent === "Title")?.control);
       const name = "aaa bench save " + i;
       setInput(title, name);
       await frame();
       const save = button("Save");
       const list = document.querySelector('[role="listbox"]');
       const t = performance.now();
       save.click();
       await wait(() => [...document.querySelectorAll(".notice-text")].some((n) => n.textContent === "Saved"));
       const answered = performance.now() - t;
       await wait(() => [...list.querySelectorAll('[role="option"]')].some((o) => o.textContent.includes(name)));
       await frame();
       times.push({ answered, listed: performance.now() - t });
       await wait(() => button("Edit", document.querySelector('[role="toolbar"]') ?? document));
     }
     return times;`,
    runs,
  );
  if (!times.ok) throw new Error(times.error);
  const figures = (values) => {
    const sorted = [...values].sort((a, b) => a - b);
    return `median ${sorted[Math.floor(sorted.length / 2)].toFixed(0)} ms, max ${sorted[sorted.length - 1].toFixed(0)} ms; all ${values.map((ms) => ms.toFixed(0)).join(", ")}`;
  };
  print(`press of Save → "Saved" shown (${runs} runs)`, figures(times.value.map((t) => t.answered)));
  print(`press of Save → list updated and painted (${runs} runs)`, figures(times.value.map((t) => t.listed)));
} finally {
  await driver?.endSession();
  await driver?.stop();
  await server.stop();
  await web.close();
}
