// The two companion roles, each started fresh per run: `obelin --mcp` (start to
// the tools/list answer) and the browser host (start to the answer of its first
// frame; no desktop runs, so that answer is "not running"). Prints the median
// time and the peak memory of each. Goal: median ≤ 10 ms, peak ≤ 10 MiB.
// Usage: node bench/mcp_startup.mjs [runs]   (OBELIN_BIN overrides the program)
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const program = process.env.OBELIN_BIN ?? resolve(here, "../build/bin/obelin");
const runs = Number(process.argv[2] ?? 50);
const root = mkdtempSync(join(tmpdir(), "obelin-companion-bench-"));
const env = { OBELIN_DATA_DIR: join(root, "data"), XDG_RUNTIME_DIR: root, LANG: "C.UTF-8" };
const EXTENSION_ORIGIN = "chrome-extension://hkcdjgdfbhmfnibkejbaaomegbnnmnnm/";

const mcpInput =
  [
    { jsonrpc: "2.0", id: 1, method: "initialize", params: { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "bench", version: "1" } } },
    { jsonrpc: "2.0", method: "notifications/initialized" },
    { jsonrpc: "2.0", id: 2, method: "tools/list" },
  ]
    .map((m) => JSON.stringify(m))
    .join("\n") + "\n";

// A native-messaging frame: 32-bit length in host (little-endian) order, then JSON.
function frame(message) {
  const body = Buffer.from(JSON.stringify(message));
  const head = Buffer.alloc(4);
  head.writeUInt32LE(body.length);
  return Buffer.concat([head, body]);
}

// Yields each whole frame's JSON as it arrives.
function frameReader(onFrame) {
  let pending = Buffer.alloc(0);
  return (chunk) => {
    pending = Buffer.concat([pending, chunk]);
    while (pending.length >= 4 && pending.length >= 4 + pending.readUInt32LE(0)) {
      const length = pending.readUInt32LE(0);
      onFrame(JSON.parse(pending.subarray(4, 4 + length).toString()));
      pending = pending.subarray(4 + length);
    }
  };
}

const roles = {
  "obelin --mcp (start to tools/list answer)": {
    args: ["--mcp"],
    input: mcpInput,
    watch: (answered) => {
      let out = "";
      return (chunk) => {
        out += chunk;
        if (out.includes('"id":2')) answered();
      };
    },
  },
  "browser host (start to first frame answered)": {
    args: [EXTENSION_ORIGIN],
    input: frame({ id: "bench-1", method: "status", params: {} }),
    watch: (answered) =>
      frameReader((message) => {
        if (message.id === "bench-1") answered();
      }),
  },
};

function peakKib(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/VmHWM:\s+(\d+)/.exec(status)?.[1] ?? NaN);
}

function once(role) {
  return new Promise((done, fail) => {
    const start = process.hrtime.bigint();
    const child = spawn(program, role.args, { env, stdio: ["pipe", "pipe", "inherit"] });
    let answered = false;
    child.stdout.on(
      "data",
      role.watch(() => {
        if (answered) return;
        answered = true;
        const ms = Number(process.hrtime.bigint() - start) / 1e6;
        const kib = peakKib(child.pid);
        child.stdin.end();
        child.on("exit", (code) => (code === 0 ? done({ ms, kib }) : fail(new Error(`exit ${code}`))));
      }),
    );
    child.stdin.write(role.input);
  });
}

for (const [name, role] of Object.entries(roles)) {
  const results = [];
  for (let i = 0; i < runs; i += 1) results.push(await once(role));
  const ms = results.map((r) => r.ms).sort((a, b) => a - b);
  const kib = Math.max(...results.map((r) => r.kib));
  const at = (q) => ms[Math.floor(q * (ms.length - 1))];
  console.log(
    `${name} over ${runs} runs: median ${at(0.5).toFixed(1)} ms, p95 ${at(0.95).toFixed(1)} ms, ` +
      `max ${ms.at(-1).toFixed(1)} ms; peak memory ${(kib / 1024).toFixed(1)} MiB`,
  );
}
rmSync(root, { recursive: true, force: true });
