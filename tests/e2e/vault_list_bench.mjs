// Benchmark: the vault window's item list with 10,000 items in Chromium (figures, not a test).
// Run from tests/e2e after building obelin-server and the web content:
//   node vault_list_bench.mjs
import { execFileSync } from "node:child_process";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { openProfile } from "./lib/chromium.mjs";
import { SyncServer } from "./lib/server.mjs";
import { serveDirectory } from "./lib/static-server.mjs";

const here = fileURLToPath(new URL(".", import.meta.url));
const dist = resolve(process.env.OBELIN_WEB_DIST ?? join(here, "../../build/web/dist"));
const ITEMS = Number(process.env.ITEMS ?? "10000");

const web = await serveDirectory(dist);
const server = await SyncServer.start({ allowOrigins: [web.url] });
const profile = await openProfile({ width: 1280, height: 800 });
try {
  const account = JSON.parse(
    execFileSync("sh", ["bench/fill-account.sh"], { cwd: join(here, "../../web"), env: { ...process.env, SERVER_URL: server.url, ITEMS: String(ITEMS) }, encoding: "utf8" }),
  );
  const { page } = profile;
  await page.goto(web.url);
  await page.getByRole("button", { name: "Sign in on this device" }).click();
  await page.getByLabel("Email", { exact: true }).fill(account.email);
  await page.getByLabel("Secret Key", { exact: true }).fill(account.secretKey);
  await page.getByLabel("Master password", { exact: true }).fill(account.password);
  await page.getByLabel("Server", { exact: true }).fill(server.url);
  let t = Date.now();
  await page.getByRole("button", { name: "Sign in", exact: true }).click();
  await page.getByRole("option").first().waitFor({ timeout: 600000 });
  console.log(`sign in (first sync of ${ITEMS} items) → list painted: ${Date.now() - t} ms`);

  await page.keyboard.press("Control+l");
  await page.getByLabel("Master password", { exact: true }).fill(account.password);
  t = Date.now();
  await page.getByRole("button", { name: "Unlock", exact: true }).click();
  await page.getByRole("option").first().waitFor({ timeout: 120000 });
  console.log(`unlock pressed → list painted: ${Date.now() - t} ms (key derivation included)`);

  // One keystroke → the filtered list painted: input event to the frame after React's commit.
  await page.getByLabel("Search", { exact: true }).focus();
  await page.evaluate(() => {
    window.__keyTimes = [];
    document.addEventListener(
      "input",
      () => {
        const start = performance.now();
        requestAnimationFrame(() => setTimeout(() => window.__keyTimes.push(performance.now() - start), 0));
      },
      true,
    );
  });
  for (const key of "echo account 12".split("")) {
    await page.keyboard.type(key);
    await page.waitForTimeout(60);
  }
  const keys = await page.evaluate(() => window.__keyTimes);
  const sorted = [...keys].sort((a, b) => a - b);
  console.log(`keystroke → filtered list painted over ${keys.length} keys: median ${sorted[Math.floor(sorted.length / 2)].toFixed(1)} ms, worst ${sorted.at(-1).toFixed(1)} ms`);

  // Scrolling all the way down: the longest frame and the frames over 16.7 ms.
  await page.getByLabel("Search", { exact: true }).fill("");
  await page.getByRole("option").first().waitFor();
  const frames = await page.evaluate(async () => {
    const list = document.querySelector(".item-list");
    const times = [];
    let last = performance.now();
    while (list.scrollTop + list.clientHeight < list.scrollHeight - 1) {
      list.scrollTop += 400;
      await new Promise((r) => requestAnimationFrame(r));
      const now = performance.now();
      times.push(now - last);
      last = now;
    }
    return times;
  });
  const long = frames.filter((f) => f > 17).length;
  console.log(`scroll through ${ITEMS} rows: ${frames.length} frames, longest ${Math.max(...frames).toFixed(1)} ms, ${long} over one frame`);
} finally {
  await profile.close();
  await server.cleanup();
  await web.close();
}
