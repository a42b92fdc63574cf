import { committed, openDatabase, promised } from "./idb";
import type { KvStore } from "./kv-store";

const OBJECT_STORE = "kv";

/**
 * Sealed binary values in an indexed database (version 1, object store "kv"): attachments
 * in "obelin-files", the sealed decrypted-items snapshot in "obelin-snapshot".
 */
export class FileStore implements KvStore {
  private db: Promise<IDBDatabase> | undefined;

  constructor(
    private readonly factory: IDBFactory,
    private readonly name = "obelin-files",
  ) {}

  private async run<T>(
    mode: IDBTransactionMode,
    action: (store: IDBObjectStore) => IDBRequest<T>,
  ): Promise<T> {
    this.db ??= openDatabase(this.factory, this.name, OBJECT_STORE);
    const tx = (await this.db).transaction(OBJECT_STORE, mode);
    const done = committed(tx);
    const result = await promised(action(tx.objectStore(OBJECT_STORE)));
    await done;
    return result;
  }

  async get<T>(key: string): Promise<T | undefined> {
    return (await this.run("readonly", (store) => store.get(key))) as T | undefined;
  }

  async set(key: string, value: unknown): Promise<void> {
    await this.run("readwrite", (store) => store.put(value, key));
  }

  async remove(key: string): Promise<void> {
    await this.run("readwrite", (store) => store.delete(key));
  }

  async clear(): Promise<void> {
    await this.run("readwrite", (store) => store.clear());
  }
}
