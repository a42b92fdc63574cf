/**
 * The composition: the one place that builds the engine from its parts. Operations elsewhere
 * take the narrow interfaces they use (core/capabilities.ts, session/auth.ts,
 * sync/sync-state.ts, items/decrypted-snapshot.ts); this class satisfies all of them.
 */
import type { AttachmentFiles } from "./core/capabilities";
import { EngineCore, type CoreOptions } from "./core/engine-core";
import { HealthState, type HealthAccess, type HealthOptions } from "./health/health-state";
import { DecryptedSnapshot, type SnapshotControl } from "./items/decrypted-snapshot";
import type { ItemDraft, PreparedDraft, SavePreparation } from "./items/item-ops";
import type { Profile, UnlockedSession } from "./store/records";
import {
  ensureToken,
  request,
  setSessionToken,
  withAuthRetry,
  type Authenticated,
} from "./session/auth";
import {
  refusePendingKeys,
  SyncState,
  type PendingKeyOpener,
  type SyncControl,
  type SyncHooks,
  type SyncOwner,
} from "./sync/sync-state";
import { sync } from "./sync/sync-run";

export interface EngineOptions extends CoreOptions {
  /** Delay from a change of the decrypted cache to the snapshot write; Infinity leaves it to `saveSnapshot`. */
  snapshotDelayMs?: number;
  hooks?: Partial<EngineHooks>;
  /** The outside services of the health checks; without them those checks can't run. */
  health?: HealthOptions;
}

/** Seams that attachments and membership fill in; until then they do nothing. */
export interface EngineHooks {
  dropAttachmentFiles(engine: Engine, itemIds: readonly string[]): void;
  prepareSave(engine: Engine, draft: ItemDraft): Promise<PreparedDraft>;
  flushAttachments(engine: Engine): Promise<void>;
  openPendingKey(
    engine: Engine,
    ...key: Parameters<PendingKeyOpener>
  ): ReturnType<PendingKeyOpener>;
  pinMembers(engine: Engine): Promise<string | null>;
  rotateFlagged(engine: Engine): Promise<string | null>;
  /** Turning sync on: uploads a local recovery record; answers how to settle the profile afterwards. */
  uploadRecovery(
    engine: Engine,
    serverUrl: string,
    token: string,
  ): Promise<(profile: Profile) => Profile>;
}

const noHooks: EngineHooks = {
  dropAttachmentFiles: () => undefined,
  prepareSave: (_engine, draft) => Promise.resolve({ draft }),
  flushAttachments: () => Promise.resolve(),
  openPendingKey: (_engine, ...key) => refusePendingKeys(...key),
  pinMembers: () => Promise.resolve(null),
  rotateFlagged: () => Promise.resolve(null),
  uploadRecovery: () => Promise.resolve((profile) => profile),
};

export class Engine
  extends EngineCore
  implements
    Authenticated,
    SyncControl,
    SyncOwner,
    SnapshotControl,
    AttachmentFiles,
    SavePreparation,
    HealthAccess
{
  readonly health: HealthState;
  readonly hooks: EngineHooks;
  readonly syncHooks: SyncHooks;
  readonly syncState: SyncState;
  private readonly snapshot: DecryptedSnapshot;

  constructor(options: EngineOptions) {
    const syncState = new SyncState();
    super(options, {
      live: () => ({
        syncing: syncState.run !== null,
        syncError: syncState.error,
        online: syncState.online,
      }),
      reachable: (online) => {
        syncState.online = online;
      },
    });
    this.syncState = syncState;
    const hooks = { ...noHooks, ...options.hooks };
    this.hooks = hooks;
    this.syncHooks = {
      flushAttachments: () => hooks.flushAttachments(this),
      openPendingKey: (...key) => hooks.openPendingKey(this, ...key),
      pinMembers: () => hooks.pinMembers(this),
      rotateFlagged: () => hooks.rotateFlagged(this),
    };
    this.snapshot = new DecryptedSnapshot(this, options.snapshotDelayMs ?? 2000);
    this.health = new HealthState(options.health ?? { rangeOrigin: null, catalogueOrigin: null });
  }

  // ---- sync ----

  sync(): Promise<void> {
    return sync(this);
  }

  clearSyncError(): void {
    this.syncState.error = null;
  }

  get connecting(): boolean {
    return this.syncState.connecting;
  }

  // ---- authenticated requests ----

  setSessionToken(token: string | null): Promise<void> {
    return setSessionToken(this, token);
  }

  ensureToken(): Promise<string> {
    return ensureToken(this);
  }

  withAuthRetry<T>(op: (token: string) => Promise<T>): Promise<T> {
    return withAuthRetry(this, op);
  }

  request(
    path: string,
    method?: string,
    body?: unknown,
    loginX?: bigint,
    timeoutMs?: number,
  ): Promise<Record<string, unknown>> {
    return request(this, path, method, body, loginX, timeoutMs);
  }

  // ---- snapshot and attachment files ----

  restoreSnapshot(session: UnlockedSession, accountId: string): Promise<void> {
    return this.snapshot.restoreSnapshot(session, accountId);
  }

  saveSnapshot(): Promise<void> {
    return this.snapshot.saveSnapshot();
  }

  forgetSnapshot(): Promise<void> {
    return this.snapshot.forgetSnapshot();
  }

  uploadRecovery(serverUrl: string, token: string): Promise<(profile: Profile) => Profile> {
    return this.hooks.uploadRecovery(this, serverUrl, token);
  }

  prepareSave(draft: ItemDraft): Promise<PreparedDraft> {
    return this.hooks.prepareSave(this, draft);
  }

  dropAttachmentFiles(itemIds: readonly string[]): void {
    if (itemIds.length > 0) this.hooks.dropAttachmentFiles(this, itemIds);
  }
}
