/**
 * Import, export and attachment figures in WebKitGTK, the engine's real runtime: the real
 * 1Password archive read with the web view's DecompressionStream and imported twice, a
 * 10,000-row CSV import on a device-only account in memory, the same import as the window
 * runs it (a syncing account, its stores in the indexed database, the item list listening), an export of 10,000 items and its import
 * into a fresh account, and a 25 MiB attachment sealed and uploaded to the local server. The
 * archive (`__obelinArchive`, base64) and the server's address (`__obelinServer`, empty
 * without one) come from the page; files-bench.sh writes both.
 */
import { fromBase64 } from "../src/engine/crypto/encoding";
import { read1pux } from "../src/engine/importers/read-1pux";
import { listItems, saveItem } from "../src/engine/items/item-ops";
import { listVaults } from "../src/engine/items/vault-ops";
import { createAccount } from "../src/engine/session/create-account";
import { FileStore } from "../src/engine/store/file-store";
import { IndexedDbArea } from "../src/engine/store/indexed-db-area";
import { MemoryStorageArea } from "../src/engine/store/persistent-area";
import { fastKeyOps } from "../src/engine/testing/fast-kdf";
import { createEngineWithFiles } from "../src/engine/wiring/files-and-imports";
import { VaultStore } from "../src/ui/vault/vault-store";
import { csvRows } from "./csv-rows";

const ROWS = 10000;
const PASSWORD = "correct horse battery staple";
const BACKUP_PASSWORD = "backup password";
const page = globalThis as { __obelinArchive?: string; __obelinServer?: string };
const SERVER = page.__obelinServer ?? "";

const print = (label: string, value: string) => {
  console.log(`${label.padEnd(64)} ${value}`);
};

let devices = 0;
/** `stored`: the window's own stores in the page's indexed database (one such device per page). */
async function device(serverUrl: string | null = null, stored = false) {
  devices += 1;
  const net = { offline: false };
  const wired = createEngineWithFiles({
    storage: stored ? new IndexedDbArea(indexedDB) : new MemoryStorageArea(),
    files: new FileStore(indexedDB, `obelin-files-bench-${String(devices)}`),
    snapshots: stored ? new FileStore(indexedDB, "obelin-snapshot-bench") : null,
    keyOps: fastKeyOps,
    fetch: (input, init) =>
      net.offline ? Promise.reject(new TypeError("offline")) : fetch(input, init),
  });
  await createAccount(wired.engine, {
    serverUrl,
    email: `bench${String(devices)}-${String(Date.now())}@example.com`,
    password: PASSWORD,
  });
  return { ...wired, net };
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

/** Resolves once the store's listing holds `count` items. */
function listed(store: VaultStore, count: number): Promise<void> {
  return new Promise((resolve) => {
    const check = () => {
      if (store.getData().items.length < count) return;
      stop();
      resolve();
    };
    const stop = store.subscribe(check);
    check();
  });
}

/** The settings screen's import: a syncing account whose item list follows every announcement. */
async function windowImport(): Promise<void> {
  if (SERVER === "") {
    print("CSV import on a syncing account, item list listening", "skipped: no server");
    return;
  }
  const d = await device(SERVER, true);
  const store = new VaultStore(d.engine);
  const stop = store.start();
  try {
    await listed(store, 0);
    let events = 0;
    const start = performance.now();
    const summary = await d.importData(csvRows(ROWS), { onProgress: () => (events += 1) });
    const done = performance.now() - start;
    await listed(store, ROWS);
    print(
      `CSV import, ${String(ROWS)} rows, as in the window (syncing, stored, list listening)`,
      `${done.toFixed(0)} ms (${String(summary.imported)} imported, ${String(events)} progress events); all listed after ${(performance.now() - start).toFixed(0)} ms`,
    );
  } finally {
    stop();
  }
}

async function upload(): Promise<void> {
  if (SERVER === "") {
    print("25 MiB attachment upload", "skipped: no server");
    return;
  }
  const d = await device(SERVER);
  const item = await saveItem(d.engine, {
    vaultId: (await listVaults(d.engine))[0]?.id ?? "",
    overview: { category: "login", title: "Big file" },
    details: { fields: {} },
  });
  await d.engine.sync();
  const bytes = new Uint8Array(26214400).map((_, i) => (i * 7919) & 0xff);
  // Offline while adding, so the sync the save starts leaves the upload queued for timing.
  d.net.offline = true;
  await timed("25 MiB attachment: seal and keep on the device", () =>
    d.addAttachment(item.id, bytes, "big.bin", "application/octet-stream"),
  );
  await d.engine.sync();
  d.net.offline = false;
  await timed("25 MiB attachment: upload to the local server", () => d.attachments.flush());
  if ((await d.pendingUploads()).length > 0) throw new Error("upload still queued");
}

async function main(): Promise<void> {
  console.log(`import/export benchmark in ${navigator.userAgent}`);
  const archive = fromBase64(page.__obelinArchive ?? "");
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
    `CSV import, ${String(ROWS)} rows, device-only account`,
    () => a.importData(csvRows(ROWS)),
    (s) => `, ${String(s.imported)} imported`,
  );
  await windowImport();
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
  await upload();
}

main().then(
  () => {
    console.log("bench done");
  },
  (error: unknown) => {
    console.log(`bench failed: ${String(error)}`);
  },
);
