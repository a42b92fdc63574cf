/**
 * Import, export and attachment figures in Node: a 10,000-row CSV import, an export of
 * 10,000 items and its import into a fresh account (production backup key derivation), and
 * a 25 MiB attachment sealed and uploaded to the real server (when it is built). When
 * keepassxc-cli is installed, its import and export of the same 10,000 entries run beside.
 */
import { execFileSync } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { IDBFactory } from "fake-indexeddb";
import { listItems } from "../src/engine/items/item-ops";
import { createAccount } from "../src/engine/session/create-account";
import { FileStore } from "../src/engine/store/file-store";
import { MemoryStorageArea } from "../src/engine/store/persistent-area";
import { fastKeyOps } from "../src/engine/testing/fast-kdf";
import { createEngineWithFiles } from "../src/engine/wiring/files-and-imports";
import { newLogin } from "../tests/support/accounts";
import { serverBinary, startServer } from "../tests/support/server";
import { csvRows } from "./csv-rows";

const ROWS = 10000;
const PASSWORD = "correct horse battery staple";
const BACKUP_PASSWORD = "backup password";

const print = (label: string, value: string) => {
  console.log(`${label.padEnd(64)} ${value}`);
};

/** Runs `work` while sampling the resident set; answers its result, the time and the peak. */
async function measure<T>(
  work: () => Promise<T>,
): Promise<{ result: T; ms: number; peakMb: number }> {
  let peak = process.memoryUsage().rss;
  const timer = setInterval(() => {
    peak = Math.max(peak, process.memoryUsage().rss);
  }, 10);
  const start = performance.now();
  try {
    const result = await work();
    return {
      result,
      ms: performance.now() - start,
      peakMb: Math.max(peak, process.memoryUsage().rss) / 2 ** 20,
    };
  } finally {
    clearInterval(timer);
  }
}

async function device(serverUrl: string | null = null) {
  const net = { offline: false };
  const wired = createEngineWithFiles({
    storage: new MemoryStorageArea(),
    files: new FileStore(new IDBFactory()),
    keyOps: fastKeyOps,
    fetch: (input, init) =>
      net.offline ? Promise.reject(new TypeError("offline")) : fetch(input, init),
  });
  await createAccount(wired.engine, {
    serverUrl,
    email: `bench${String(Math.random()).slice(2)}@example.com`,
    password: PASSWORD,
  });
  return { ...wired, net };
}

function keepassXml(rows: number): string {
  const uuid = (n: number) =>
    Buffer.from(n.toString(16).padStart(32, "0"), "hex").toString("base64");
  const field = (k: string, v: string) => `<String><Key>${k}</Key><Value>${v}</Value></String>`;
  const entries: string[] = [];
  for (let i = 0; i < rows; i++) {
    entries.push(
      `<Entry><UUID>${uuid(i + 2)}</UUID>${field("Title", `Site ${String(i)}`)}${field("URL", `https://site${String(i)}.example.com/login`)}` +
        `${field("UserName", `user${String(i)}@example.com`)}${field("Password", `pw,${String(i)}x`)}${field("Notes", `note ${String(i)}`)}</Entry>`,
    );
  }
  return `<?xml version="1.0" encoding="utf-8" standalone="yes"?><KeePassFile><Meta><Generator>bench</Generator></Meta><Root><Group><UUID>${uuid(1)}</UUID><Name>Root</Name>${entries.join("")}</Group></Root></KeePassFile>`;
}

function haveKeepass(): boolean {
  try {
    execFileSync("keepassxc-cli", ["--version"], { stdio: "ignore" });
    return true;
  } catch {
    return false;
  }
}

/** keepassxc-cli import (XML to a new database) and export (CSV) of the same entries, in ms. */
function keepassFigures(rows: number): { importMs: number; exportMs: number } {
  const dir = mkdtempSync(join(tmpdir(), "obelin-kpx-"));
  try {
    writeFileSync(join(dir, "in.xml"), keepassXml(rows));
    const db = join(dir, "bench.kdbx");
    let start = performance.now();
    execFileSync("keepassxc-cli", ["import", "-p", join(dir, "in.xml"), db], {
      input: `${PASSWORD}\n${PASSWORD}\n`,
      stdio: ["pipe", "ignore", "ignore"],
    });
    const importMs = performance.now() - start;
    start = performance.now();
    execFileSync("keepassxc-cli", ["export", "--format", "csv", db], {
      input: `${PASSWORD}\n`,
      stdio: ["pipe", "ignore", "ignore"],
      maxBuffer: 1 << 28,
    });
    return { importMs, exportMs: performance.now() - start };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

async function benchImportExport(): Promise<void> {
  const text = csvRows(ROWS);
  const a = await device();
  let events = 0;
  const csvRun = await measure(() => a.importData(text, { onProgress: () => (events += 1) }));
  print(
    `CSV import, ${String(csvRun.result.imported)} rows (${String(events)} progress events)`,
    `${csvRun.ms.toFixed(0)} ms, peak RSS ${csvRun.peakMb.toFixed(0)} MB`,
  );

  const cold = await measure(() => a.exportVault(BACKUP_PASSWORD));
  print(
    `export of ${String(ROWS)} items, every row opened (650000 iterations)`,
    `${cold.ms.toFixed(0)} ms, peak RSS ${cold.peakMb.toFixed(0)} MB`,
  );
  // The window has listed the items since unlock, so they are open already.
  await listItems(a.engine);
  const exportRun = await measure(() => a.exportVault(BACKUP_PASSWORD));
  print(
    `export of ${String(ROWS)} items, items already open`,
    `${exportRun.ms.toFixed(0)} ms, peak RSS ${exportRun.peakMb.toFixed(0)} MB, ${(exportRun.result.length / 2 ** 20).toFixed(1)} MB file`,
  );

  const b = await device();
  const backupRun = await measure(() =>
    b.importData(exportRun.result, { password: BACKUP_PASSWORD }),
  );
  print(
    `backup import, ${String(backupRun.result.imported)} items (650000 iterations)`,
    `${backupRun.ms.toFixed(0)} ms, peak RSS ${backupRun.peakMb.toFixed(0)} MB`,
  );
  if ((await listItems(b.engine)).length !== ROWS) throw new Error("backup import lost items");

  if (!haveKeepass()) {
    print(
      "keepassxc-cli import/export of the same entries",
      "skipped: keepassxc-cli not installed",
    );
    return;
  }
  const peer = keepassFigures(ROWS);
  print(
    `keepassxc-cli import (XML to new database), ${String(ROWS)} entries`,
    `${peer.importMs.toFixed(0)} ms; Obelin backup import / it = ${(backupRun.ms / peer.importMs).toFixed(2)}`,
  );
  print(
    `keepassxc-cli export --format csv, ${String(ROWS)} entries`,
    `${peer.exportMs.toFixed(0)} ms; Obelin export / it = ${(exportRun.ms / peer.exportMs).toFixed(2)}`,
  );
}

async function benchUpload(): Promise<void> {
  if (serverBinary() === null) {
    print("25 MiB attachment upload", "skipped: obelin-server not built (set OBELIN_SERVER_BIN)");
    return;
  }
  const server = await startServer();
  try {
    const d = await device(server.url);
    const item = await newLogin(d.engine, "Big file");
    await d.engine.sync();
    const bytes = new Uint8Array(26214400).map((_, i) => (i * 7919) & 0xff);
    // Offline while adding, so the sync the save starts leaves the upload queued for timing.
    d.net.offline = true;
    const add = await measure(() =>
      d.addAttachment(item.id, bytes, "big.bin", "application/octet-stream"),
    );
    print(
      "25 MiB attachment: seal and keep on the device",
      `${add.ms.toFixed(0)} ms, peak RSS ${add.peakMb.toFixed(0)} MB`,
    );
    await d.engine.sync();
    d.net.offline = false;
    const upload = await measure(() => d.attachments.flush());
    if ((await d.pendingUploads()).length > 0) throw new Error("upload still queued");
    print(
      "25 MiB attachment: upload to the local server",
      `${upload.ms.toFixed(0)} ms, peak RSS ${upload.peakMb.toFixed(0)} MB`,
    );
  } finally {
    await server.stop();
  }
}

await benchImportExport();
await benchUpload();
console.log("bench done");
