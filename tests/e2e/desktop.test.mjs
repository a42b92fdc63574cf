// The desktop program as a user and its companions meet it: files and socket,
// the browser host's status through the socket, single instance, closing,
// the window rule, and the vault bridge's readiness and time limits.

import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, statSync, utimesSync } from "node:fs";
import { join } from "node:path";
import { after, before, describe, it } from "node:test";
import { Desktop, artifactsDir, exitOf, obelinBin, pipePath, sleep, waitFor } from "./lib/desktop.mjs";
import { FrameReader, encodeFrame } from "./lib/native_messaging.mjs";

const EXTENSION_ORIGIN = "chrome-extension://hkcdjgdfbhmfnibkejbaaomegbnnmnnm/";

describe("desktop application", () => {
  let desktop;

  before(async () => {
    desktop = await Desktop.start();
  });

  after(async () => {
    await desktop?.cleanup();
  });

  it("writes its token and socket privately", async () => {
    const token = join(desktop.dirs.data, "ipc.token");
    await waitFor(() => {
      try {
        return statSync(token).size === 64;
      } catch {
        return false;
      }
    }, "ipc.token");
    assert.match(readFileSync(token, "utf8"), /^[0-9a-f]{64}$/);
    assert.equal(statSync(token).mode & 0o777, 0o600);
    const socket = pipePath(desktop.env);
    await waitFor(() => {
      try {
        return statSync(socket).isSocket();
      } catch {
        return false;
      }
    }, "the pipe socket");
    assert.equal(statSync(socket).mode & 0o777, 0o600);
  });

  it("answers the browser host's status through the socket", async () => {
    const host = spawn(obelinBin, [EXTENSION_ORIGIN], {
      env: desktop.env,
      stdio: ["pipe", "pipe", "inherit"],
    });
    const frames = new FrameReader(host.stdout);
    const exited = exitOf(host);
    try {
      let message = await frames.next();
      while (message.type === "status" && message.app !== true) message = await frames.next();
      assert.deepEqual(message, { type: "status", app: true });
      host.stdin.write(encodeFrame({ id: "x1", method: "status" }));
      assert.deepEqual(await frames.next(), { id: "x1", result: { app: true, version: "1.0.6" } });
      host.stdin.write(encodeFrame({ id: "x2", method: "fill", params: {} }));
      assert.deepEqual(await frames.next(), { id: "x2", error: "unknown method fill" });
      // The browser closes the host's input: it ends by itself, and cleanly.
      host.stdin.end();
      assert.deepEqual(await exited, { code: 0, signal: null });
    } finally {
      host.kill();
    }
  });

  it("runs both windows in one web process, each with its own bridge", async () => {
    const names = desktop.programProcesses().map((pid) => {
      try {
        return readFileSync(`/proc/${pid}/comm`, "utf8").trim();
      } catch {
        return "";
      }
    });
    assert.equal(names.filter((name) => name.startsWith("WebKitWebProces")).length, 1, names.join(", "));
    for (const window of ["main", "quick"]) {
      assert.equal((await desktop.in(window, "return typeof window.__obelin.invoke;")).value, "function", window);
    }
  });

  it("keeps on in both windows what our pages use and leaves off what they never use", async () => {
    const probes = {
      indexedDB: ["typeof indexedDB === 'object' && indexedDB !== null", true],
      localStorage: ["typeof localStorage === 'object' && localStorage !== null", true],
      "crypto.subtle": ["typeof crypto.subtle?.importKey === 'function'", true],
      webgl: ["document.createElement('canvas').getContext('webgl') !== null", false],
      webgl2: ["document.createElement('canvas').getContext('webgl2') !== null", false],
      "web audio": ["typeof AudioContext !== 'undefined'", false],
      webrtc: ["typeof RTCPeerConnection !== 'undefined'", false],
      "camera and microphone": ["navigator.mediaDevices !== undefined", false],
    };
    const script = `return { ${Object.entries(probes)
      .map(([name, [expression]]) => `${JSON.stringify(name)}: ${expression}`)
      .join(", ")} };`;
    const expected = Object.fromEntries(Object.entries(probes).map(([name, [, on]]) => [name, on]));
    for (const window of ["main", "quick"]) {
      assert.deepEqual((await desktop.in(window, script)).value, expected, window);
    }
  });

  it("applies its stylesheets in both windows", async () => {
    // A linked sheet that WebKit refused has no rules.
    const linked = `return [...document.styleSheets].filter((s) => s.href).map((s) => [s.href, s.cssRules.length]);`;
    for (const window of ["main", "quick"]) {
      const sheets = await waitFor(async () => {
        const found = (await desktop.in(window, linked)).value;
        return found.length > 0 && found;
      }, `${window}'s stylesheets`);
      for (const [href, rules] of sheets) assert.ok(rules > 0, `${window}: ${href} has no rules`);
    }
  });

  it("refuses commands from the wrong window", async () => {
    assert.deepEqual(await desktop.invoke("quick", "device_key_status"), {
      ok: false,
      error: "not allowed",
    });
    assert.deepEqual(await desktop.invoke("main", "quick_status"), { ok: false, error: "not allowed" });
    assert.deepEqual(await desktop.invoke("main", "device_key_status"), {
      ok: true,
      value: { supported: false, available: false },
    });
  });

  it("tells an agent the vault's real state", async () => {
    const lines = [
      { jsonrpc: "2.0", id: 1, method: "initialize", params: { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "e2e", version: "1" } } },
      { jsonrpc: "2.0", method: "notifications/initialized" },
      { jsonrpc: "2.0", id: 2, method: "tools/call", params: { name: "obelin_status", arguments: {} } },
    ];
    // Input stays open until the answer is in: the agent server stops waiting 3 s after input ends.
    const agent = spawn(obelinBin, ["--mcp"], { env: desktop.env, stdio: ["pipe", "pipe", "inherit"] });
    let out = "";
    const answer = await new Promise((resolve, reject) => {
      const timer = setTimeout(() => reject(new Error(`no status answer: ${out}`)), 30_000);
      agent.stdout.on("data", (d) => {
        out += d;
        const found = out.split("\n").filter(Boolean).map((l) => JSON.parse(l)).find((m) => m.id === 2);
        if (found) {
          clearTimeout(timer);
          resolve(found);
        }
      });
      agent.stdin.write(lines.map((l) => JSON.stringify(l)).join("\n") + "\n");
    });
    agent.stdin.end();
    assert.deepEqual(await exitOf(agent), { code: 0, signal: null });
    assert.equal(answer.result.isError, false, JSON.stringify(answer));
    assert.deepEqual(JSON.parse(answer.result.content[0].text), {
      app: "running",
      vault: "no-account",
      agentsEnabled: false,
      browserConnected: false,
      websiteSignIns: false,
      appSignIns: false,
    });
  });

  it("hides the vault window on close and brings it back on a second launch", async () => {
    assert.equal(desktop.visibleWindows("Obelin").length, 1);
    desktop.closeWindow("Obelin");
    await waitFor(() => desktop.visibleWindows("Obelin").length === 0, "the window to hide");
    // The page lives on while hidden.
    assert.equal((await desktop.in("main", "return document.title;")).value, "Obelin");

    const second = await desktop.runProgram([]);
    assert.equal(second.status, 0, second.stderr);
    await waitFor(() => desktop.visibleWindows("Obelin").length === 1, "the window to come back");
  });

  it("holds bridge requests until the vault window is ready", async () => {
    // A page without the vault's listener: the ready flag is cleared on load.
    await desktop.driver.switchTo(desktop.handles.main);
    await desktop.driver.navigate("obelin://app/quick.html");
    await desktop.in("quick", "window.__pending = window.__obelin.invoke('quick_status').then((v) => (window.__settled = { ok: true, v }), (e) => (window.__settled = { ok: false, e: e.message })); return null;");
    await sleep(1000);
    assert.deepEqual((await desktop.in("quick", "return window.__settled ?? null;")).value, null);

    // Now the page listens, answers, and says it is ready.
    await desktop.in("main", `
      window.__obelin.listen("bridge:request", (r) =>
        window.__obelin.invoke("bridge_reply", { id: r.id, ok: true, data: { status: "locked", email: null, kind: r.kind } }));
      await window.__obelin.invoke("bridge_ready");
      return null;`);
    const answer = await desktop.in("quick", "return await window.__pending;");
    assert.deepEqual(answer.value, { ok: true, v: { status: "locked", email: null, kind: "status" } });
  });

  it("ends a request the page never answers with the time-limit text", async () => {
    await desktop.driver.switchTo(desktop.handles.main);
    await desktop.driver.navigate("obelin://app/quick.html");
    await desktop.in("main", "await window.__obelin.invoke('bridge_ready'); return null;");
    const started = Date.now();
    const answer = await desktop.invoke("quick", "quick_status");
    assert.deepEqual(answer, { ok: false, error: "Obelin didn't answer in time" });
    assert.ok(Date.now() - started >= 2900, "answered before the 3 s limit");
    await desktop.driver.navigate("obelin://app/index.html");
  });

  // Quick Access stays hidden until its controller opens it, and WebDriver
  // waits forever for a hidden view to paint, so only the vault window is taken.
  it("saves a screenshot of the vault window", async () => {
    mkdirSync(artifactsDir, { recursive: true });
    await desktop.driver.switchTo(desktop.handles.main);
    await desktop.driver.screenshot(join(artifactsDir, "main-window.png"));
  });

  it("writes the browser manifest once and leaves it alone on the next start", async () => {
    const manifest = join(desktop.dirs.data, "NativeMessagingHosts", "app.obelin.desktop.json");
    await waitFor(() => existsSync(manifest), "the manifest");
    const content = JSON.parse(readFileSync(manifest, "utf8"));
    assert.equal(content.name, "app.obelin.desktop");
    assert.equal(content.type, "stdio");
    const past = new Date(Math.floor(Date.now() / 1000 - 3600) * 1000);
    utimesSync(manifest, past, past);

    const token = join(desktop.dirs.data, "ipc.token");
    const oldToken = readFileSync(token, "utf8");
    await desktop.stop();
    await desktop.launch();
    // Registration follows the new token in the same setup step, after the first paint.
    await waitFor(() => existsSync(token) && readFileSync(token, "utf8") !== oldToken, "the new start's token", 30000);
    await sleep(500);
    assert.equal(statSync(manifest).mtimeMs, past.getTime());
  });
});
