/** Devices whose engine has attachments, imports and backups wired in. */
import { IDBFactory } from "fake-indexeddb";
import { FileStore } from "../../src/engine/store/file-store";
import { MemoryStorageArea } from "../../src/engine/store/persistent-area";
import { fastKeyOps } from "../../src/engine/testing/fast-kdf";
import { createEngineWithFiles } from "../../src/engine/wiring/files-and-imports";
import { createAccount } from "../../src/engine/session/create-account";
import { deviceFetch } from "./engines";
import { PASSWORD } from "./accounts";

export const BACKUP_TEST_ITERATIONS = 1000;

/** A device; pass another device's `storage` and `idb` to play the same device after a restart. */
export function filesDevice(stores: { storage?: MemoryStorageArea; idb?: IDBFactory } = {}) {
  const storage = stores.storage ?? new MemoryStorageArea();
  const idb = stores.idb ?? new IDBFactory();
  const net = deviceFetch();
  const wired = createEngineWithFiles({
    storage,
    files: new FileStore(idb),
    keyOps: fastKeyOps,
    fetch: net.fetch,
    backupIterations: BACKUP_TEST_ITERATIONS,
  });
  return { ...wired, storage, idb, ...net };
}

/** A device with a new account kept on the device only. */
export async function localDevice() {
  const device = filesDevice();
  await createAccount(device.engine, {
    serverUrl: null,
    email: "me@example.com",
    password: PASSWORD,
  });
  return device;
}
