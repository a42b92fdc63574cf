// The real sync server on loopback with a throw-away database. It can be
// stopped and started again on the same address, as a server going away does.

import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = fileURLToPath(new URL(".", import.meta.url));
export const serverBin = process.env.OBELIN_SERVER_BIN ?? resolve(here, "../../../build/bin/obelin-server");
export const serverBuilt = existsSync(serverBin);

export class SyncServer {
  /** `allowOrigins`: web origins a browser page may call the server from. */
  static async start({ allowOrigins = [] } = {}) {
    const server = new SyncServer(mkdtempSync(join(tmpdir(), "obelin-e2e-server-")), allowOrigins);
    await server.listen("127.0.0.1:0");
    return server;
  }

  constructor(dir, allowOrigins = []) {
    this.dir = dir;
    this.allowOrigins = allowOrigins;
    this.child = null;
    this.url = null;
  }

  listen(address) {
    const child = spawn(serverBin, ["--listen", address, "--database", join(this.dir, "obelin.db"), "--quiet", "--no-rate-limits", ...this.allowOrigins.flatMap((o) => ["--allow-origin", o])], {
      stdio: ["ignore", "ignore", "pipe"],
    });
    this.child = child;
    return new Promise((resolveUrl, reject) => {
      let seen = "";
      const timer = setTimeout(() => reject(new Error(`obelin-server didn't start: ${seen}`)), 10000);
      child.stderr.on("data", (chunk) => {
        seen += chunk;
        const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(seen);
        if (match) {
          clearTimeout(timer);
          this.url = match[1];
          resolveUrl(this.url);
        }
      });
      child.on("exit", (code) => {
        clearTimeout(timer);
        reject(new Error(`obelin-server exited with ${code}: ${seen}`));
      });
    });
  }

  // Gone without a goodbye; the database stays for a restart.
  async stop() {
    const child = this.child;
    this.child = null;
    if (child === null || child.exitCode !== null) return;
    await new Promise((done) => {
      child.on("exit", done);
      child.kill("SIGKILL");
    });
  }

  async restart() {
    await this.stop();
    await this.listen(new URL(this.url).host);
  }

  async cleanup() {
    await this.stop();
    rmSync(this.dir, { recursive: true, force: true });
  }
}
