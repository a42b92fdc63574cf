/**
 * Import and export figures in WebKitGTK, the engine's real runtime: the real 1Password
 * archive read with the web view's DecompressionStream and imported twice, a 10,000-row CSV
 * import, an export of 10,000 items and its import into a fresh account. The archive comes
 * from the page as base64 (`__obelinArchive`); files-bench.sh writes it.
 */
import { fromBase64 } from "../src/engine/crypto/encoding";
import { read1pux } from "../src/engine/importers/read-1pux";
import { listItems } from "../src/engine/items/item-ops";
import { createAccount } from "../src/engine/session/create-account";
import { FileStore } from "../src/engine/store/file-store";
import { MemoryStorageArea } from "../src/engine/store/persistent-area";
import { fastKeyOps } from "../src/engine/testing/fast-kdf";
import { createEngineWithFiles } from "../src/engine/wiring/files-and-imports";
import { csvRows } from "./csv-rows";

const ROWS = 10000;
const PASSWORD = "correct horse battery staple";
const BACKUP_PASSWORD = "backup password";

const print = (label: string, value: string) => {
  console.log(`${label.padEnd(64)} ${value}`);
};

let devices = 0;
async function device() {
  devices += 1;
  const wired = createEngineWithFiles({
    storage: new MemoryStorageArea(),
    files: new FileStore(indexedDB, `obelin-files-bench-${String(devices)}`),
    keyOps: fastKeyOps,
  });
  await createAccount(wired.engine, {
    serverUrl: null,
    email: `bench${String(devices)}@example.com`,
    password: PASSWORD,
  });
  return wired;
}

async function timed<T>(
  label: string,
  work: () => Promise<T>,
  detail: (result: T) => string = () => "",
): Promise<T> {
  const start = performance.now();
  const result = await work();
  print(label, `${(performance.now() - start).toFixed(0)} ms${detail(result)}`);
  return result;
}

async function main(): Promise<void> {
  console.log(`import/export benchmark in ${navigator.userAgent}`);
  const archive = fromBase64((globalThis as { __obelinArchive?: string }).__obelinArchive ?? "");
  const pux = await device();
  const handOver = await timed(
    "read1pux of the real archive (DecompressionStream)",
    () => read1pux(archive),
    (r) => `, ${String(r.count)} items, ${String(r.documents)} document`,
  );
  const first = await pux.importData(handOver.text);
  const second = await pux.importData(handOver.text);
  print(
    "1PUX import, then the same file again",
    `imported ${String(first.imported)}, then ${String(second.imported)} (skipped ${String(second.skipped)})`,
  );

  const a = await device();
  await timed(
    `CSV import, ${String(ROWS)} rows`,
    () => a.importData(csvRows(ROWS)),
    (s) => `, ${String(s.imported)} imported`,
  );
  await listItems(a.engine);
  const backup = await timed(
    `export of ${String(ROWS)} items, items already open (650000 iterations)`,
    () => a.exportVault(BACKUP_PASSWORD),
  );
  const b = await device();
  await timed(
    `backup import, ${String(ROWS)} items (650000 iterations)`,
    () => b.importData(backup, { password: BACKUP_PASSWORD }),
    (s) => `, ${String(s.imported)} imported`,
  );
}

main().then(
  () => {
    console.log("bench done");
  },
  (error: unknown) => {
    console.log(`bench failed: ${String(error)}`);
  },
);
