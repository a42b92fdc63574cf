// `obelin --mcp`: time from process start to the tools/list answer, and peak
// memory. Usage: node bench/mcp_startup.mjs [runs]   (OBELIN_BIN overrides the program)
import { spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));
const program = process.env.OBELIN_BIN ?? resolve(here, "../build/bin/obelin");
const runs = Number(process.argv[2] ?? 50);
const root = mkdtempSync(join(tmpdir(), "obelin-mcp-bench-"));
const env = { OBELIN_DATA_DIR: join(root, "data"), XDG_RUNTIME_DIR: root, LANG: "C.UTF-8" };

const input =
  [
    { jsonrpc: "2.0", id: 1, method: "initialize", params: { protocolVersion: "2025-06-18", capabilities: {}, clientInfo: { name: "bench", version: "1" } } },
    { jsonrpc: "2.0", method: "notifications/initialized" },
    { jsonrpc: "2.0", id: 2, method: "tools/list" },
  ]
    .map((m) => JSON.stringify(m))
    .join("\n") + "\n";

function peakKib(pid) {
  const status = readFileSync(`/proc/${pid}/status`, "utf8");
  return Number(/VmHWM:\s+(\d+)/.exec(status)?.[1] ?? NaN);
}

function once() {
  return new Promise((done, fail) => {
    const start = process.hrtime.bigint();
    const child = spawn(program, ["--mcp"], { env, stdio: ["pipe", "pipe", "inherit"] });
    let out = "";
    let answered = false;
    child.stdout.on("data", (chunk) => {
      out += chunk;
      if (answered || !out.includes('"id":2')) return;
      answered = true;
      const ms = Number(process.hrtime.bigint() - start) / 1e6;
      const kib = peakKib(child.pid);
      child.stdin.end();
      child.on("exit", (code) => (code === 0 ? done({ ms, kib }) : fail(new Error(`exit ${code}`))));
    });
    child.stdin.write(input);
  });
}

const results = [];
for (let i = 0; i < runs; i += 1) results.push(await once());
rmSync(root, { recursive: true, force: true });
const ms = results.map((r) => r.ms).sort((a, b) => a - b);
const kib = Math.max(...results.map((r) => r.kib));
const at = (q) => ms[Math.floor(q * (ms.length - 1))];
console.log(
  `obelin --mcp start to tools/list answer over ${runs} runs: median ${at(0.5).toFixed(1)} ms, ` +
    `p95 ${at(0.95).toFixed(1)} ms, max ${ms.at(-1).toFixed(1)} ms; peak memory ${(kib / 1024).toFixed(1)} MiB`,
);
