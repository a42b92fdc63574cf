/** Promise forms of the IndexedDB calls the stores make. */

export function promised<T>(request: IDBRequest<T>): Promise<T> {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => {
      resolve(request.result);
    };
    request.onerror = () => {
      reject(request.error ?? new Error("storage request failed"));
    };
  });
}

/** Settles when the transaction has committed: only then is a write on disk. */
export function committed(tx: IDBTransaction): Promise<void> {
  return new Promise((resolve, reject) => {
    tx.oncomplete = () => {
      resolve();
    };
    tx.onerror = () => {
      reject(tx.error ?? new Error("storage write failed"));
    };
    tx.onabort = () => {
      reject(tx.error ?? new Error("storage write was aborted"));
    };
  });
}

/** Opens a database of one object store, creating the store on first use. */
export function openDatabase(
  factory: IDBFactory,
  name: string,
  objectStore: string,
): Promise<IDBDatabase> {
  return new Promise((resolve, reject) => {
    const request = factory.open(name, 1);
    request.onupgradeneeded = () => {
      if (!request.result.objectStoreNames.contains(objectStore))
        request.result.createObjectStore(objectStore);
    };
    request.onsuccess = () => {
      resolve(request.result);
    };
    request.onerror = () => {
      reject(request.error ?? new Error(`couldn't open ${name}`));
    };
  });
}
