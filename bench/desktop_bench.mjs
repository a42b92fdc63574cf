// Desktop figures under Xvfb: time from process start to the vault window shown
// and to the vault bridge answering, the bridge round trip (quick window →
// native → vault window → native → quick window) over 1,000 requests, and
// resident memory at idle.
//   tests/e2e/with-display.sh node bench/desktop_bench.mjs   (needs a build with OBELIN_TEST_AUTOMATION)
// The program draws as in use, without compositing; COMPOSITED=1 keeps WebDriver's drawing.

import { readFileSync, readdirSync } from "node:fs";
import { execFileSync } from "node:child_process";
import { Desktop, sleep, waitFor } from "../tests/e2e/lib/desktop.mjs";

const ticks = 100; // USER_HZ on Linux
const bootEpochMs = Number(/btime (\d+)/.exec(readFileSync("/proc/stat", "utf8"))[1]) * 1000;
const startEpochMs = (pid) =>
  bootEpochMs + (Number(readFileSync(`/proc/${pid}/stat`, "utf8").split(") ")[1].split(" ")[19]) / ticks) * 1000;

function rssKiB(pid) {
  const m = /VmRSS:\s+(\d+)/.exec(readFileSync(`/proc/${pid}/status`, "utf8"));
  return m ? Number(m[1]) : 0;
}

function childrenOf(pid) {
  const out = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const fields = stat.split(") ")[1].split(" ");
      if (Number(fields[1]) === pid) out.push({ pid: Number(entry), name: /\((.*)\)/.exec(stat)[1] });
    } catch {
      // gone
    }
  }
  return out;
}

const percentile = (sorted, p) => sorted[Math.min(sorted.length - 1, Math.floor((p / 100) * sorted.length))];

const runs = Number(process.env.RUNS ?? 3);
const shown = [];
const ready = [];
let desktop;
for (let run = 0; run < runs; run++) {
  desktop = await Desktop.start({ drawAsInUse: process.env.COMPOSITED !== "1" });
  const pid = Number(execFileSync("pgrep", ["-n", "-f", process.env.OBELIN_BIN ?? "build/bin/obelin"], { encoding: "utf8" }).trim());
  const t0 = startEpochMs(pid);
  // The quick window asks the vault through the bridge; the first answer comes right after bridge_ready.
  const first = desktop.in("quick", "const t = Date.now(); try { await window.__obelin.invoke('quick_status'); } catch {} return Date.now();");
  await waitFor(() => desktop.visibleWindows("Obelin").length === 1, "the vault window", 20000);
  shown.push(Date.now() - t0);
  ready.push((await first).value - t0);
  if (run < runs - 1) await desktop.cleanup();
}

// Round trips, timed inside the quick window.
const trips = (
  await desktop.in(
    "quick",
    `const times = [];
     for (let i = 0; i < 1000; i++) {
       const t = performance.now();
       try { await window.__obelin.invoke('quick_status'); } catch {}
       times.push(performance.now() - t);
     }
     return times;`,
  )
).value.sort((a, b) => a - b);

await sleep(3000);
const pid = Number(execFileSync("pgrep", ["-n", "-f", process.env.OBELIN_BIN ?? "build/bin/obelin"], { encoding: "utf8" }).trim());
const web = childrenOf(pid).filter((c) => c.name.startsWith("WebKit"));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
console.log(`start to vault window shown: median ${median(shown)} ms over ${runs} runs (${shown.join(", ")})`);
console.log(`start to bridge answering:   median ${median(ready)} ms over ${runs} runs (${ready.join(", ")})`);
console.log(`bridge round trip over 1000: median ${percentile(trips, 50).toFixed(2)} ms, p99 ${percentile(trips, 99).toFixed(2)} ms`);
console.log(`resident memory at idle: desktop ${Math.round(rssKiB(pid) / 1024)} MiB; ` +
  web.map((w) => `${w.name} ${Math.round(rssKiB(w.pid) / 1024)} MiB`).join(", "));
await desktop.cleanup();
