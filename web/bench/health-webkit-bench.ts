/**
 * Vault health in WebKitGTK, the engine's real runtime: scoring the same 10,000-item vault as
 * the Node benchmark, without the network checks. Run by health-bench.sh.
 */
import { itemSetSignature } from "../src/engine/health/health-monitor";
import { vaultHealth } from "../src/engine/health/vault-health";
import { ITEMS, vault } from "./health-vault";

const median = (values: number[]) =>
  [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)] ?? 0;

function timed(fn: () => void): number {
  const start = performance.now();
  fn();
  return performance.now() - start;
}

try {
  const first = timed(() => vaultHealth(vault));
  const runs = Array.from({ length: 15 }, () =>
    timed(() => {
      vaultHealth(vault);
      itemSetSignature(vault);
    }),
  );
  console.log(
    `${`vaultHealth, ${String(ITEMS)} items, first run`.padEnd(60)} ${first.toFixed(1)} ms`,
  );
  console.log(
    `${`vaultHealth + item-set signature, median of 15 (goal < 100 ms)`.padEnd(60)} ${median(runs).toFixed(1)} ms`,
  );
  console.log("bench done");
} catch (error: unknown) {
  console.log(`bench failed: ${String(error)}`);
}
