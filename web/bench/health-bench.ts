/**
 * Vault health figures, in Node: scoring a 10,000-item vault (no network checks), and the
 * exposed-password check of 10,000 distinct passwords against a loopback stand-in for the
 * range service (padded answers of 800 to 1,000 lines, served from this same process).
 * Run from web/: sh bench/health-bench.sh [--score-only]
 */
import { checkExposed } from "../src/engine/health/exposed-check";
import { itemSetSignature } from "../src/engine/health/health-monitor";
import { HealthState } from "../src/engine/health/health-state";
import { vaultHealth } from "../src/engine/health/vault-health";
import { startFakeBreachServices } from "../src/engine/testing/breach-fakes";
import { healthItem } from "../src/engine/testing/health-items";
import { ITEMS, vault } from "./health-vault";

const ms = (start: number) => performance.now() - start;
const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;
const print = (label: string, value: string) => {
  console.log(`${label.padEnd(60)} ${value}`);
};

/** Wall time and this process's CPU time of one call, in ms; the machine may be shared. */
function timed(fn: () => void): { wall: number; cpu: number } {
  const cpu = process.cpuUsage();
  const start = performance.now();
  fn();
  const wall = ms(start);
  const used = process.cpuUsage(cpu);
  return { wall, cpu: (used.user + used.system) / 1000 };
}

function benchScore(): void {
  let result = vaultHealth([]);
  const first = timed(() => {
    result = vaultHealth(vault);
  });
  const runs = Array.from({ length: 15 }, () =>
    timed(() => {
      vaultHealth(vault);
      itemSetSignature(vault);
    }),
  );
  const figure = (t: { wall: number; cpu: number }) =>
    `${t.wall.toFixed(1)} ms (CPU ${t.cpu.toFixed(1)} ms)`;
  print(`vaultHealth, ${ITEMS} items, first run`, figure(first));
  print(
    `vaultHealth + item-set signature, ${ITEMS} items, median of 15`,
    figure({ wall: median(runs.map((r) => r.wall)), cpu: median(runs.map((r) => r.cpu)) }),
  );
  print("  (score, issues)", `${result.score}, ${result.issues.length}`);
}

async function benchExposed(): Promise<void> {
  const fake = await startFakeBreachServices();
  try {
    const items = Array.from({ length: ITEMS }, (_, i) =>
      healthItem({ password: `distinct password number ${i}` }),
    );
    const deps = {
      health: new HealthState({ rangeOrigin: fake.origin, catalogueOrigin: null }),
      now: Date.now,
    };
    const cpu = process.cpuUsage();
    let start = performance.now();
    const result = await checkExposed(deps, items);
    const used = process.cpuUsage(cpu);
    print(
      `checkExposed, ${ITEMS} distinct passwords, empty cache`,
      `${(ms(start) / 1000).toFixed(2)} s (CPU, client and fake: ${((used.user + used.system) / 1e6).toFixed(2)} s)`,
    );
    print("  requests made / most in flight", `${fake.seen.length} / ${fake.maxInFlight}`);
    print(
      "  (checked, failed, hits)",
      `${result.checked}, ${result.failed}, ${result.hits.length}`,
    );
    const before = fake.seen.length;
    start = performance.now();
    await checkExposed(deps, items);
    print(
      "checkExposed again within the day (answers kept)",
      `${ms(start).toFixed(0)} ms, ${fake.seen.length - before} requests`,
    );
  } finally {
    await fake.close();
  }
}

benchScore();
if (process.argv[2] !== "--score-only") await benchExposed();
