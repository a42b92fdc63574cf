import type { Bytes } from "../crypto/bytes";
import type { VaultRow } from "../records/types";

/** Sync's own state: written by sync/ alone, read by others through `SyncControl` and the engine state. */
export class SyncState {
  /** The last pass's error or warning, as the user reads it. */
  error: string | null = null;
  /** Whether the server answered the last request. */
  online = true;
  /** Sync setup (connectServer) is under way. */
  connecting = false;
  run: Promise<void> | null = null;
  /** A change arrived during a run: go once more. */
  repeat = false;
}

/** What sync/ modules reach beyond the core. */
export interface SyncOwner {
  readonly syncState: SyncState;
  readonly syncHooks: SyncHooks;
}

/** What every other module may do with sync. */
export interface SyncControl {
  /** Starts a run, or asks the running one to go once more; resolves when the run has finished. */
  sync(): Promise<void>;
  /** After a fresh unlock or sign-in, the last run's error no longer applies. */
  clearSyncError(): void;
  /** Sync setup is under way: vault changes wait until it finishes. */
  readonly connecting: boolean;
}

/** One pending key, opened with the current key after its proof checks out; membership fills this in. */
export type PendingKeyOpener = (
  row: VaultRow,
  pending: Record<string, unknown>,
  currentKey: Bytes,
  version: number,
) => Promise<Bytes>;

/** Refuses every pending key until the membership code supplies the proof check. */
export const refusePendingKeys: PendingKeyOpener = () =>
  Promise.reject(new Error("pending keys can't be checked yet"));

/** The engine's hooks as a sync pass calls them, bound to the engine by the composition. */
export interface SyncHooks {
  flushAttachments(): Promise<void>;
  openPendingKey: PendingKeyOpener;
  pinMembers(): Promise<string | null>;
  rotateFlagged(): Promise<string | null>;
}
