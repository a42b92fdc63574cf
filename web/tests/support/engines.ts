/** Engines with their own stores and the cheap test derivation. */
import { Engine, type EngineOptions } from "../../src/engine/core/engine";
import { MemoryStorageArea } from "../../src/engine/store/persistent-area";
import { fastKeyOps } from "../../src/engine/testing/fast-kdf";

export interface TestDevice {
  engine: Engine;
  storage: MemoryStorageArea;
  requests: { method: string; path: string; body: unknown }[];
}

export type FetchRewrite = (path: string, method: string, answer: Response) => Promise<Response>;

/** A device; `offline` cuts its network, `rewrite` lets a test play a misbehaving server. */
export function testDevice(options: Partial<EngineOptions> & { storage?: MemoryStorageArea; rewrite?: FetchRewrite } = {}) {
  const storage = options.storage ?? new MemoryStorageArea();
  const requests: TestDevice["requests"] = [];
  const control = { offline: false };
  const recordingFetch: typeof fetch = async (input, init) => {
    const url = new URL(typeof input === "string" ? input : input instanceof URL ? input.href : input.url);
    const method = init?.method ?? "GET";
    const body: unknown = typeof init?.body === "string" ? JSON.parse(init.body) : undefined;
    if (control.offline) throw new TypeError("fetch failed");
    requests.push({ method, path: url.pathname + url.search, body });
    const answer = await fetch(input, init);
    return options.rewrite ? options.rewrite(url.pathname + url.search, method, answer) : answer;
  };
  const engine = new Engine({ keyOps: fastKeyOps, fetch: recordingFetch, ...options, storage });
  return { engine, storage, requests, control };
}

let counter = 0;
export function uniqueEmail(): string {
  counter += 1;
  return `user${String(Date.now())}-${String(counter)}@example.com`;
}
