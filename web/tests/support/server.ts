/** Starts the real sync server on loopback with a throw-away database, for integration suites. */
import { spawn, type ChildProcess } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const webDir = resolve(dirname(fileURLToPath(import.meta.url)), "../..");

export function serverBinary(): string | null {
  const candidate = process.env.OBELIN_SERVER_BIN ?? resolve(webDir, "../build/bin/obelin-server");
  return existsSync(candidate) ? candidate : null;
}

export const SERVER_MISSING =
  "obelin-server not built: set OBELIN_SERVER_BIN or build ../build/bin/obelin-server; skipping server tests";

export interface TestServer {
  url: string;
  stop(): Promise<void>;
}

export async function startServer(): Promise<TestServer> {
  const binary = serverBinary();
  if (binary === null) throw new Error(SERVER_MISSING);
  const dir = mkdtempSync(join(tmpdir(), "obelin-engine-"));
  const child: ChildProcess = spawn(
    binary,
    [
      "--listen",
      "127.0.0.1:0",
      "--database",
      join(dir, "obelin.db"),
      "--quiet",
      "--no-rate-limits",
    ],
    {
      stdio: ["ignore", "ignore", "pipe"],
    },
  );
  const url = await new Promise<string>((resolveUrl, reject) => {
    let seen = "";
    const timer = setTimeout(() => {
      reject(new Error("obelin-server didn't start: " + seen));
    }, 10000);
    child.stderr?.on("data", (chunk: Buffer) => {
      seen += chunk.toString();
      const match = /listening on (http:\/\/127\.0\.0\.1:\d+)/.exec(seen);
      if (match?.[1] !== undefined) {
        clearTimeout(timer);
        resolveUrl(match[1]);
      }
    });
    child.on("exit", (code) => {
      clearTimeout(timer);
      reject(new Error(`obelin-server exited with ${String(code)}: ${seen}`));
    });
  });
  return {
    url,
    stop: () =>
      new Promise<void>((done) => {
        // Idle keep-alive connections can hold a clean stop for seconds; the database is throw-away.
        const hard = setTimeout(() => child.kill("SIGKILL"), 1000);
        child.on("exit", () => {
          clearTimeout(hard);
          rmSync(dir, { recursive: true, force: true });
          done();
        });
        child.kill("SIGTERM");
      }),
  };
}
