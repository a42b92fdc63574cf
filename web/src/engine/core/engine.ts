import { ApiError } from "../api/api-error";
import { http, type HttpRequest } from "../api/http";
import { checkKdf, type KdfParams } from "../account/kdf";
import { cryptoSelfTest } from "../crypto/self-test-gate";
import { srpXFromHex } from "../crypto/srp-client";
import { DecryptedCache } from "../items/decrypted-cache";
import { removeSnapshot, writeSnapshot } from "../items/decrypted-snapshot";
import type { FileStore } from "../store/file-store";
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
import { MfaRequiredError } from "../session/mfa-error";
import { srpLogin } from "../session/srp-login";
import { sync } from "../sync/sync-run";
import { refusePendingKeys, type PendingKeyOpener } from "../sync/pull-vaults";
import { SerialQueue } from "./exclusive";
import { productionKeyOps, type KeyOps } from "./key-ops";
import { LOCKED, NO_ACCOUNT, PASSWORD_CHANGED_ELSEWHERE, VERIFY_TO_SYNC } from "./texts";

export interface EngineOptions {
  storage: PersistentArea;
  files?: FileStore | null;
  /** Where the sealed snapshot of decrypted items lives; without one, every unlock opens each row. */
  snapshots?: KvStore | null;
  /** Delay from a change of the decrypted cache to the snapshot write; Infinity leaves it to `saveSnapshot`. */
  snapshotDelayMs?: number;
  fetch?: typeof fetch;
  keyOps?: KeyOps;
  timeoutMs?: number;
  now?: () => number;
  hooks?: Partial<EngineHooks>;
}

/** Seams that attachments and membership fill in; until then they do nothing. */
export interface EngineHooks {
  dropAttachmentFiles(engine: Engine, itemIds: readonly string[]): void;
  flushAttachments(engine: Engine): Promise<void>;
  openPendingKey: PendingKeyOpener;
  pinMembers(engine: Engine): Promise<string | null>;
  rotateFlagged(engine: Engine): Promise<string | null>;
}

const noHooks: EngineHooks = {
  dropAttachmentFiles: () => undefined,
  flushAttachments: () => Promise.resolve(),
  openPendingKey: refusePendingKeys,
  pinMembers: () => Promise.resolve(null),
  rotateFlagged: () => Promise.resolve(null),
};

export type Subscriber = (state: EngineState) => void;

/**
 * The vault engine's core: its three stores, its observable state, the exclusive section
 * and the authenticated path to the server. Operations live in their own modules and take
 * the engine as their first argument.
 */
export class Engine {
  readonly local: LocalStore;
  readonly session: KvStore = new MemoryStore();
  readonly files: FileStore | null;
  readonly snapshots: KvStore | null;
  private readonly snapshotDelayMs: number;
  private snapshotTimer: ReturnType<typeof setTimeout> | null = null;
  private snapshotWrite: Promise<void> = Promise.resolve();
  /** The decrypted cache's generation the stored snapshot shows; -1 for none. */
  snapshotWritten = -1;
  readonly keyOps: KeyOps;
  readonly timeoutMs: number;
  readonly now: () => number;
  readonly hooks: EngineHooks;
  private readonly fetchImpl: typeof fetch;
  private readonly queue = new SerialQueue();
  private readonly subscribers = new Set<Subscriber>();

  online = true;
  syncError: string | null = null;
  syncRun: Promise<void> | null = null;
  syncRepeat = false;
  connecting = false;
  readonly decrypted = new DecryptedCache();

  constructor(options: EngineOptions) {
    this.local = new LocalStore(options.storage);
    this.files = options.files ?? null;
    this.snapshots = options.snapshots ?? null;
    this.snapshotDelayMs = options.snapshotDelayMs ?? 2000;
    if (this.snapshots !== null) {
      this.decrypted.onChange = () => {
        this.scheduleSnapshot();
      };
    }
    this.keyOps = options.keyOps ?? productionKeyOps;
    this.timeoutMs = options.timeoutMs ?? 15000;
    this.now = options.now ?? Date.now;
    this.hooks = { ...noHooks, ...options.hooks };
    this.fetchImpl = options.fetch ?? ((input, init) => fetch(input, init));
    // Unlocking waits for the verdict; starting now hides its cost.
    cryptoSelfTest.start();
  }

  sync(): Promise<void> {
    return sync(this);
  }

  /** Writes the snapshot a moment after the decrypted cache changes: a burst of changes costs one write. */
  private scheduleSnapshot(): void {
    if (this.snapshotTimer !== null || !Number.isFinite(this.snapshotDelayMs)) return;
    this.snapshotTimer = setTimeout(() => {
      this.snapshotTimer = null;
      void this.saveSnapshot();
    }, this.snapshotDelayMs);
  }

  saveSnapshot(): Promise<void> {
    this.snapshotWrite = this.snapshotWrite
      .then(() => writeSnapshot(this))
      .catch((e: unknown) => {
        console.error("couldn't store the decrypted snapshot", e);
      });
    return this.snapshotWrite;
  }

  /** After any write in progress, so none lands after it. */
  async forgetSnapshot(): Promise<void> {
    if (this.snapshotTimer !== null) clearTimeout(this.snapshotTimer);
    this.snapshotTimer = null;
    await this.snapshotWrite;
    await removeSnapshot(this);
  }

  dropAttachmentFiles(itemIds: readonly string[]): void {
    if (itemIds.length > 0) this.hooks.dropAttachmentFiles(this, itemIds);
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
    const unlocked = await this.session.get<UnlockedSession>("unlocked");
    const meta = await this.loadMeta();
    const outbox = await this.loadOutbox();
    const settings = await this.getSettings();
    const synced = profile !== undefined && profile.serverUrl !== null;
    const mfaNeeded = (await this.session.get("mfa-needed")) === true;
    const recoverySetAt = profile?.recovery?.createdAt;
    return {
      status: profile === undefined ? "no-account" : unlocked === undefined ? "locked" : "unlocked",
      email: profile?.email ?? null,
      serverUrl: profile?.serverUrl ?? null,
      synced,
      hasRecovery: typeof recoverySetAt === "string",
      recoverySetAt: typeof recoverySetAt === "string" ? recoverySetAt : null,
      deviceName: profile?.deviceName ?? null,
      lastSync: meta.lastSync,
      syncing: this.syncRun !== null,
      syncError: this.syncError,
      verifyToSync: unlocked !== undefined && synced && mfaNeeded,
      online: this.online,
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
    return this.local.get<Profile>("profile");
  }

  async requireProfile(): Promise<Profile> {
    const profile = await this.loadProfile();
    if (profile === undefined) throw new Error(NO_ACCOUNT);
    return profile;
  }

  async requireSession(): Promise<UnlockedSession> {
    await this.requireProfile();
    const session = await this.session.get<UnlockedSession>("unlocked");
    if (session === undefined) throw new Error(LOCKED);
    return session;
  }

  async loadCache(): Promise<Cache> {
    const cache = await this.local.get<Partial<Record<keyof Cache, unknown>> | null>("cache");
    if (typeof cache !== "object" || cache === null) return structuredClone(EMPTY_CACHE);
    return {
      cursor: typeof cache.cursor === "number" ? cache.cursor : 0,
      vaults: Array.isArray(cache.vaults) ? (cache.vaults as Cache["vaults"]) : [],
      items: typeof cache.items === "object" && cache.items !== null ? (cache.items as Cache["items"]) : {},
    };
  }

  async loadOutbox(): Promise<OutboxEntry[]> {
    const outbox = await this.local.get<OutboxEntry[]>("outbox");
    return Array.isArray(outbox) ? outbox : [];
  }

  async loadMeta(): Promise<Meta> {
    const meta = await this.local.get<Meta>("meta");
    return { ...EMPTY_META, ...(typeof meta === "object" ? meta : {}) };
  }

  async loadTrust(): Promise<TrustRecords> {
    const trust = await this.local.get<TrustRecords | null>("vault-trust");
    return typeof trust === "object" && trust !== null ? trust : {};
  }

  async getSettings(): Promise<Settings> {
    return mergeSettings(await this.local.get("settings"));
  }

  // ---- server ----

  http(req: HttpRequest): Promise<Record<string, unknown>> {
    const ctx = {
      fetch: this.fetchImpl,
      setOnline: (online: boolean) => {
        this.online = online;
      },
    };
    return http(ctx, { timeoutMs: this.timeoutMs, ...req });
  }

  /** Writes the token into the current session; a lock in between drops it. */
  async setSessionToken(token: string | null): Promise<void> {
    const session = await this.session.get<UnlockedSession>("unlocked");
    if (session === undefined) throw new Error(LOCKED);
    await this.session.set("unlocked", { ...session, token });
  }

  async ensureToken(): Promise<string> {
    const profile = await this.requireProfile();
    const session = await this.requireSession();
    if (session.token) return session.token;
    if ((await this.session.get("mfa-needed")) === true) throw new ApiError(428, VERIFY_TO_SYNC);
    const x = srpXFromHex(session.x);
    let token: string;
    try {
      const result = await srpLogin(this, profile.serverUrl, profile.email, (_accountId, kdf) => {
        if (kdf.salt !== profile.server.kdf.salt) throw new ApiError(409, PASSWORD_CHANGED_ELSEWHERE);
        return x;
      });
      token = result.token;
    } catch (e) {
      if (e instanceof MfaRequiredError) {
        await this.session.set("mfa-needed", true);
        this.emit();
      }
      throw e;
    }
    await this.setSessionToken(token);
    return token;
  }

  async withAuthRetry<T>(op: (token: string) => Promise<T>): Promise<T> {
    try {
      return await op(await this.ensureToken());
    } catch (e) {
      if (!(e instanceof ApiError) || e.status !== 401) throw e;
      await this.setSessionToken(null);
      return op(await this.ensureToken());
    }
  }

  /** An authenticated call; with a login exponent, first a fresh sign-in proving the password was just typed. */
  async request(path: string, method = "GET", body?: unknown, loginX?: bigint, timeoutMs?: number): Promise<Record<string, unknown>> {
    const profile = await this.requireProfile();
    const session = await this.requireSession();
    const base: HttpRequest = { serverUrl: profile.serverUrl, path, method, body };
    if (timeoutMs !== undefined) base.timeoutMs = timeoutMs;
    if (loginX === undefined) return this.withAuthRetry((token) => this.http({ ...base, token }));
    const fresh = await srpLogin(this, profile.serverUrl, profile.email, () => loginX);
    const old = session.token;
    if (old && old !== fresh.token) {
      this.http({ serverUrl: profile.serverUrl, path: "/v1/auth/logout", method: "POST", token: old }).catch(() => undefined);
    }
    await this.setSessionToken(fresh.token);
    return this.http({ ...base, token: fresh.token });
  }
}
