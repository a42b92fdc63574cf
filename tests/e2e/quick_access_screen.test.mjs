// Quick Access in the real program, over another application: the shortcut pressed over a
// small GTK window opens it, and the whole screen is saved as a test artifact.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, statSync } from "node:fs";
import { dirname, join } from "node:path";
import { after, before, describe, it } from "node:test";
import { Desktop, artifactsDir, obelinBin, sleep, waitFor } from "./lib/desktop.mjs";

// The GTK test window built beside the program (native/tests/quick_x11).
const targetBin = process.env.OBELIN_TYPING_TARGET ?? join(dirname(obelinBin), "typing_target");
const TITLE = "Shop checkout";
const skip = !process.env.DISPLAY ? "needs a display" : !existsSync(targetBin) ? `no ${targetBin}` : false;

function xdotool(env, ...args) {
  return spawnSync("xdotool", args, { env, encoding: "utf8" });
}

/** The target program, with the lines it prints. */
function startTarget(env) {
  const child = spawn(targetBin, [TITLE], { env, stdio: ["pipe", "pipe", "inherit"] });
  const lines = [];
  let buffer = "";
  child.stdout.on("data", (d) => {
    buffer += d;
    for (let nl = buffer.indexOf("\n"); nl >= 0; nl = buffer.indexOf("\n")) {
      lines.push(buffer.slice(0, nl));
      buffer = buffer.slice(nl + 1);
    }
  });
  const next = async (what) => {
    await waitFor(() => lines.length > 0, what);
    return lines.shift();
  };
  return { child, next };
}

describe("Quick Access over an application", { skip }, () => {
  let desktop;
  let target;

  before(async () => {
    desktop = await Desktop.start();
    await desktop.automation("createAccount", { serverUrl: null, email: "quick@example.com", password: "correct horse battery staple" });
    const vault = await desktop.automation("defaultVault");
    for (const [title, url, username] of [
      ["Shop", "https://shop.example", "ann@example.com"],
      ["Shop (work)", "https://shop.example", "ann@work.example"],
      ["GitHub", "https://github.com", "ann"],
      ["Bank", "https://bank.example", "ann.s"],
    ])
      await desktop.automation("saveItem", { vaultId: vault.id, overview: { category: "login", title, urls: [url] }, details: { fields: { username, password: `pw-${title}` } } });
    target = startTarget(desktop.env);
    assert.match(await target.next("the target window"), /^ready /);
  });

  after(async () => {
    target?.child.kill();
    await desktop?.cleanup();
  });

  it("opens on the shortcut over the front window, and is saved as a screenshot", async () => {
    const window = xdotool(desktop.env, "search", "--onlyvisible", "--name", `^${TITLE}$`).stdout.trim().split("\n")[0];
    assert.ok(window, "the target's window");
    xdotool(desktop.env, "windowactivate", "--sync", window);
    await sleep(300);
    xdotool(desktop.env, "key", "ctrl+shift+backslash");
    // From the press being delivered (xdotool has synced and exited) to the window being
    // mapped, polled as fast as xdotool runs: a figure to print, never a pass mark.
    const pressed = performance.now();
    while (desktop.visibleWindows("Obelin Quick Access").length === 0) {
      assert.ok(performance.now() - pressed < 5000, "Quick Access did not open");
    }
    console.log(`shortcut press to Quick Access mapped: ${Math.round(performance.now() - pressed)} ms`);
    await sleep(500);
    xdotool(desktop.env, "type", "--delay", "40", "shop");
    await sleep(2500);
    mkdirSync(artifactsDir, { recursive: true });
    const shot = join(artifactsDir, "quick-access-over-target.png");
    target.child.stdin.write(`shot ${shot}\n`);
    assert.equal(await target.next("the screenshot"), "shot");
    assert.ok(statSync(shot).size > 0);
    xdotool(desktop.env, "key", "Escape");
    await waitFor(() => desktop.visibleWindows("Obelin Quick Access").length === 0, "Quick Access to hide", 5000);
  });
});
