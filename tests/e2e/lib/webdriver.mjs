// A small WebDriver client for WebKitWebDriver, enough to drive Obelin's own
// windows: sessions, window handles, scripts and screenshots.

import { spawn } from "node:child_process";
import { createServer } from "node:net";
import { writeFile } from "node:fs/promises";

async function freePort() {
  return new Promise((resolve, reject) => {
    const server = createServer();
    server.once("error", reject);
    server.listen(0, "127.0.0.1", () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export class WebDriver {
  static async start(env) {
    const port = await freePort();
    const child = spawn("WebKitWebDriver", [`--port=${port}`, "--host=127.0.0.1"], {
      env,
      stdio: ["ignore", "ignore", "pipe"],
    });
    child.stderr.on("data", (d) => {
      process.stderr.write(`[webdriver] ${d}`);
    });
    const driver = new WebDriver(`http://127.0.0.1:${port}`, child);
    for (let i = 0; i < 100; i++) {
      try {
        await driver.request("GET", "/status");
        return driver;
      } catch {
        await sleep(100);
      }
    }
    child.kill();
    throw new Error("WebKitWebDriver did not start");
  }

  constructor(base, child) {
    this.base = base;
    this.child = child;
    this.session = null;
  }

  async request(method, path, body) {
    const res = await fetch(this.base + path, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(60_000),
    });
    const json = await res.json();
    if (!res.ok) throw new Error(`${method} ${path}: ${json.value?.error} ${json.value?.message}`);
    return json.value;
  }

  cmd(method, path, body) {
    return this.request(method, `/session/${this.session}${path}`, body);
  }

  async newSession(binary) {
    const value = await this.request("POST", "/session", {
      capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: [] } } },
    });
    this.session = value.sessionId;
    return value;
  }

  async endSession() {
    if (!this.session) return;
    await this.request("DELETE", `/session/${this.session}`).catch(() => undefined);
    this.session = null;
  }

  async stop() {
    await this.endSession();
    this.child.kill();
  }

  // Our two windows by page: { main: handle, quick: handle }. A window whose page has not
  // loaded yet (Quick Access comes after the vault window's first screen) is not counted.
  async windows() {
    const found = {};
    for (const handle of await this.cmd("GET", "/window/handles")) {
      await this.cmd("POST", "/window", { handle });
      const url = await this.cmd("GET", "/url");
      if (/^obelin:\/\/app\/quick\.html(?:[?#]|$)/.test(url)) found.quick ??= handle;
      else if (url.startsWith("obelin://app/")) found.main ??= handle;
    }
    return found;
  }

  switchTo(handle) {
    return this.cmd("POST", "/window", { handle });
  }

  navigate(url) {
    return this.cmd("POST", "/url", { url });
  }

  // Runs `body` as an async function in the current window and answers its result.
  run(body, ...args) {
    const script = `const done = arguments[arguments.length - 1];
      (async (...args) => { ${body} })(...Array.prototype.slice.call(arguments, 0, -1))
        .then((v) => done({ ok: true, value: v }), (e) => done({ ok: false, error: String(e && e.message || e) }));`;
    return this.cmd("POST", "/execute/async", { script, args });
  }

  async screenshot(file) {
    const png = await this.cmd("GET", "/screenshot");
    await writeFile(file, Buffer.from(png, "base64"));
  }
}
