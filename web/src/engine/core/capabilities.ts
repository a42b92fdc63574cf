/**
 * The parts of the engine core a module may depend on. An operation names the ones it uses
 * (`type Deps = Stores & Exclusive & Announce`) and takes them as its first argument; the
 * composed engine (../engine.ts) satisfies every one of them.
 */
import type { HttpRequest } from "../api/http";
import type { KdfParams } from "../account/kdf";
import type { FileStore } from "../store/file-store";
import type { LocalValues, SessionValues } from "../store/keys";
import type { KvStore, LocalStore, TypedStore } from "../store/kv-store";
import type {
  Cache,
  EngineState,
  Meta,
  OutboxEntry,
  Profile,
  TrustRecords,
  UnlockedSession,
} from "../store/records";
import type { Settings } from "../store/settings";
import type { DecryptedCache } from "./decrypted-cache";
import type { KeyOps } from "./key-ops";

export type Subscriber = (state: EngineState) => void;

/** The local store (on disk) and the session store (memory), with checked readers of their records. */
export interface Stores {
  readonly local: LocalStore<LocalValues>;
  readonly session: TypedStore<SessionValues>;
  loadProfile(): Promise<Profile | undefined>;
  requireProfile(): Promise<Profile>;
  requireSession(): Promise<UnlockedSession>;
  loadCache(): Promise<Cache>;
  loadOutbox(): Promise<OutboxEntry[]>;
  loadMeta(): Promise<Meta>;
  loadTrust(): Promise<TrustRecords>;
  getSettings(): Promise<Settings>;
}

/** Attachment files and the sealed snapshot of decrypted items, where the page has them. */
export interface BinaryStores {
  readonly files: FileStore | null;
  readonly snapshots: KvStore | null;
}

/** The serial section for every read-modify-write of the local records. */
export interface Exclusive {
  exclusive<T>(task: () => Promise<T>): Promise<T>;
}

/** Tells subscribers the state may have changed. */
export interface Announce {
  emit(): void;
}

/** The one way to read the engine's state: now, and on every change. */
export interface Observable {
  state(): Promise<EngineState>;
  subscribe(fn: Subscriber): () => void;
}

export interface Clock {
  now(): number;
}

/** Unauthenticated requests; `checkKdf` refuses derivation settings a server may not impose. */
export interface Server {
  http(req: HttpRequest): Promise<Record<string, unknown>>;
  checkKdf(kdf: unknown): asserts kdf is KdfParams;
  /** A request sent other than through `http` (attachment transfers) tells whether the server answered. */
  reachable(online: boolean): void;
}

export interface Derivation {
  readonly keyOps: KeyOps;
}

/** Decrypted items by id, dropped on lock. */
export interface Decrypted {
  readonly decrypted: DecryptedCache;
}

/** The whole core. */
export type Core = Stores &
  BinaryStores &
  Exclusive &
  Announce &
  Observable &
  Clock &
  Server &
  Derivation &
  Decrypted;

/** Removes the attachment files of items that are gone; the attachments code fills it in. */
export interface AttachmentFiles {
  dropAttachmentFiles(itemIds: readonly string[]): void;
}
