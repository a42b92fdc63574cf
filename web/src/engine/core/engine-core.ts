import { http, type HttpRequest } from "../api/http";
import { checkKdf, type KdfParams } from "../account/kdf";
import { cryptoSelfTest } from "../crypto/self-test-gate";
import type { FileStore } from "../store/file-store";
import { LOCAL_ROW_LAYOUTS, type LocalValues, type SessionValues } from "../store/keys";
import { LocalStore, MemoryStore, type KvStore } from "../store/kv-store";
import type { PersistentArea } from "../store/persistent-area";
import {
  EMPTY_CACHE,
  EMPTY_META,
  type Cache,
  type EngineState,
  type Meta,
  type OutboxEntry,
  type Profile,
  type TrustRecords,
  type UnlockedSession,
} from "../store/records";
import { mergeSettings, type Settings } from "../store/settings";
import type { Core, Subscriber } from "./capabilities";
import { DecryptedCache } from "./decrypted-cache";
import { SerialQueue } from "./exclusive";
import { productionKeyOps, type KeyOps } from "./key-ops";
import { LOCKED, NO_ACCOUNT } from "./texts";

/** What the core reports of the parts above it: whether sync runs, its last error, whether the server answers. */
export type LiveState = Pick<EngineState, "syncing" | "syncError" | "online">;

export interface CoreOptions {
  storage: PersistentArea;
  files?: FileStore | null;
  /** Where the sealed snapshot of decrypted items lives; without one, every unlock opens each row. */
  snapshots?: KvStore | null;
  fetch?: typeof fetch;
  keyOps?: KeyOps;
  timeoutMs?: number;
  now?: () => number;
}

/** The composition's answers for what the core reports but doesn't own. */
export interface CoreWiring {
  live(): LiveState;
  /** Every server answer, or its absence, tells whether the server is reachable. */
  reachable(online: boolean): void;
}

/**
 * The vault engine's core: its stores, its observable state, the exclusive section and the
 * plain path to the server. It knows nothing of sessions, sync or items; the composition
 * (../engine.ts) builds the engine from it and the parts above.
 */
export class EngineCore implements Core {
  readonly local: LocalStore<LocalValues>;
  readonly session = new MemoryStore<SessionValues>();
  readonly files: FileStore | null;
  readonly snapshots: KvStore | null;
  readonly decrypted = new DecryptedCache();
  readonly keyOps: KeyOps;
  readonly timeoutMs: number;
  readonly now: () => number;
  private readonly fetchImpl: typeof fetch;
  private readonly queue = new SerialQueue();
  private readonly subscribers = new Set<Subscriber>();

  constructor(
    options: CoreOptions,
    private readonly wiring: CoreWiring,
  ) {
    this.local = new LocalStore<LocalValues>(options.storage, LOCAL_ROW_LAYOUTS);
    this.files = options.files ?? null;
    this.snapshots = options.snapshots ?? null;
    this.keyOps = options.keyOps ?? productionKeyOps;
    this.timeoutMs = options.timeoutMs ?? 15000;
    this.now = options.now ?? Date.now;
    this.fetchImpl = options.fetch ?? ((input, init) => fetch(input, init));
    // Unlocking waits for the verdict; starting now hides its cost.
    cryptoSelfTest.start();
  }

  /** The serial section for every read-modify-write of the local records. */
  exclusive<T>(task: () => Promise<T>): Promise<T> {
    return this.queue.run(async () => {
      try {
        return await task();
      } catch (e) {
        // A task that failed half-way may have changed values it read; storage still has the truth.
        this.local.forget();
        throw e;
      }
    });
  }

  checkKdf(kdf: unknown): asserts kdf is KdfParams {
    checkKdf(kdf);
  }

  // ---- state ----

  async state(): Promise<EngineState> {
    const profile = await this.loadProfile();
    const unlocked = await this.session.get("unlocked");
    const meta = await this.loadMeta();
    const outbox = await this.loadOutbox();
    const settings = await this.getSettings();
    const synced = profile !== undefined && profile.serverUrl !== null;
    const mfaNeeded = (await this.session.get("mfa-needed")) === true;
    const recoverySetAt = profile?.recovery?.createdAt;
    const live = this.wiring.live();
    return {
      status: profile === undefined ? "no-account" : unlocked === undefined ? "locked" : "unlocked",
      email: profile?.email ?? null,
      serverUrl: profile?.serverUrl ?? null,
      synced,
      hasRecovery: typeof recoverySetAt === "string",
      recoverySetAt: typeof recoverySetAt === "string" ? recoverySetAt : null,
      deviceName: profile?.deviceName ?? null,
      lastSync: meta.lastSync,
      syncing: live.syncing,
      syncError: live.syncError,
      verifyToSync: unlocked !== undefined && synced && mfaNeeded,
      online: live.online,
      pending: outbox.length,
      conflicts: meta.conflicts,
      settings,
    };
  }

  subscribe(fn: Subscriber): () => void {
    this.subscribers.add(fn);
    return () => this.subscribers.delete(fn);
  }

  /** Announces the state to every subscriber; computed once per announcement. */
  emit(): void {
    if (this.subscribers.size === 0) return;
    this.state().then(
      (state) => {
        for (const fn of [...this.subscribers]) fn(state);
      },
      (e: unknown) => {
        console.error("couldn't compute the vault state", e);
      },
    );
  }

  // ---- stores ----

  loadProfile(): Promise<Profile | undefined> {
    return this.local.get("profile");
  }

  async requireProfile(): Promise<Profile> {
    const profile = await this.loadProfile();
    if (profile === undefined) throw new Error(NO_ACCOUNT);
    return profile;
  }

  async requireSession(): Promise<UnlockedSession> {
    await this.requireProfile();
    const session = await this.session.get("unlocked");
    if (session === undefined) throw new Error(LOCKED);
    return session;
  }

  async loadCache(): Promise<Cache> {
    // Stored JSON from any earlier build: each member is checked.
    const cache = (await this.local.get("cache")) as
      Partial<Record<keyof Cache, unknown>> | null | undefined;
    if (typeof cache !== "object" || cache === null) return structuredClone(EMPTY_CACHE);
    return {
      cursor: typeof cache.cursor === "number" ? cache.cursor : 0,
      vaults: Array.isArray(cache.vaults) ? (cache.vaults as Cache["vaults"]) : [],
      items:
        typeof cache.items === "object" && cache.items !== null
          ? (cache.items as Cache["items"])
          : {},
    };
  }

  async loadOutbox(): Promise<OutboxEntry[]> {
    const outbox: unknown = await this.local.get("outbox");
    return Array.isArray(outbox) ? (outbox as OutboxEntry[]) : [];
  }

  async loadMeta(): Promise<Meta> {
    const meta = await this.local.get("meta");
    return { ...EMPTY_META, ...(typeof meta === "object" ? meta : {}) };
  }

  async loadTrust(): Promise<TrustRecords> {
    const trust: unknown = await this.local.get("vault-trust");
    return typeof trust === "object" && trust !== null ? (trust as TrustRecords) : {};
  }

  async getSettings(): Promise<Settings> {
    return mergeSettings(await this.local.get("settings"));
  }

  // ---- server ----

  reachable(online: boolean): void {
    this.wiring.reachable(online);
  }

  http(req: HttpRequest): Promise<Record<string, unknown>> {
    const ctx = {
      fetch: this.fetchImpl,
      setOnline: (online: boolean) => {
        this.reachable(online);
      },
    };
    return http(ctx, { timeoutMs: this.timeoutMs, ...req });
  }
}
