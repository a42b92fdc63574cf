import type { EngineState } from "../vault/engine-api";
import { relativeTime } from "./relative-time";

export type SyncTone = "neutral" | "busy" | "warning" | "danger";

export interface SyncStatus {
  text: string;
  tone: SyncTone;
  /** What pressing the indicator does. */
  action: "none" | "sync" | "verify";
}

export const VERIFY_TO_KEEP_SYNCING = "Verify it's you to keep syncing";

type SyncFacts = Pick<
  EngineState,
  "synced" | "syncing" | "online" | "pending" | "verifyToSync" | "syncError" | "lastSync"
>;

/** The one line the sidebar shows about syncing, by priority. */
export function syncStatus(state: SyncFacts, now: number = Date.now()): SyncStatus {
  if (!state.synced) return { text: "Stored on this device only", tone: "neutral", action: "none" };
  if (state.syncing) return { text: "Syncing…", tone: "busy", action: "sync" };
  if (!state.online) {
    return {
      text: state.pending > 0 ? `Offline · ${state.pending} to sync` : "Offline",
      tone: "warning",
      action: "sync",
    };
  }
  if (state.verifyToSync) return { text: VERIFY_TO_KEEP_SYNCING, tone: "danger", action: "verify" };
  if (state.syncError !== null) return { text: state.syncError, tone: "danger", action: "sync" };
  if (state.pending > 0)
    return { text: `${state.pending} waiting to sync`, tone: "neutral", action: "sync" };
  return { text: `Synced ${relativeTime(state.lastSync, now)}`, tone: "neutral", action: "sync" };
}
