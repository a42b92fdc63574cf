/** Engines with their own stores and the cheap test derivation. */
import { Engine, type EngineOptions } from "../../src/engine/engine";
import { MemoryStorageArea } from "../../src/engine/store/persistent-area";
import { fastKeyOps } from "../../src/engine/testing/fast-kdf";

export interface TestDevice {
  engine: Engine;
  storage: MemoryStorageArea;
  requests: { method: string; path: string; body: unknown }[];
}

export type FetchRewrite = (path: string, method: string, answer: Response) => Promise<Response>;
export type FetchBefore = (path: string, method: string) => Promise<void>;

/** A fetch that records requests; `control.offline` cuts the network, `rewrite` plays a misbehaving server, `before` runs before a request leaves. */
export function deviceFetch(rewrite?: FetchRewrite, before?: FetchBefore) {
  const requests: TestDevice["requests"] = [];
  const control = { offline: false };
  const recordingFetch: typeof fetch = async (input, init) => {
    const url = new URL(
      typeof input === "string" ? input : input instanceof URL ? input.href : input.url,
    );
    const method = init?.method ?? "GET";
    const body: unknown = typeof init?.body === "string" ? JSON.parse(init.body) : undefined;
    if (control.offline) throw new TypeError("fetch failed");
    requests.push({ method, path: url.pathname + url.search, body });
    if (before) await before(url.pathname + url.search, method);
    const answer = await fetch(input, init);
    return rewrite ? rewrite(url.pathname + url.search, method, answer) : answer;
  };
  return { fetch: recordingFetch, requests, control };
}

/** A device; `offline` cuts its network, `rewrite` lets a test play a misbehaving server. */
export function testDevice(
  options: Partial<EngineOptions> & {
    storage?: MemoryStorageArea;
    rewrite?: FetchRewrite;
    /** runs before a request leaves, to let a test change the server first */
    before?: FetchBefore;
    make?: (options: EngineOptions) => Engine;
  } = {},
) {
  const storage = options.storage ?? new MemoryStorageArea();
  const { fetch: recordingFetch, requests, control } = deviceFetch(options.rewrite, options.before);
  const make = options.make ?? ((o: EngineOptions) => new Engine(o));
  const engine = make({ keyOps: fastKeyOps, fetch: recordingFetch, ...options, storage });
  return { engine, storage, requests, control };
}

let counter = 0;
export function uniqueEmail(): string {
  counter += 1;
  return `user${String(Date.now())}-${String(counter)}@example.com`;
}
