import { ApiError } from "../api/api-error";
import { OfflineError } from "../api/offline-error";
import type { Stores, Exclusive, Announce, Clock } from "../core/capabilities";
import type { Authenticated } from "../session/auth";
import type { SyncOwner } from "./sync-state";
import { VERIFY_TO_SYNC } from "../core/texts";
import { isMfaDemand } from "../session/mfa-error";
import { flushOutbox, type FlushOutboxDeps } from "./flush-outbox";
import { pullItems, type PullItemsDeps } from "./pull-items";
import { pullVaults, type PullVaultsDeps } from "./pull-vaults";

/** What these operations use of the engine. */
export type SyncRunDeps = Stores &
  Exclusive &
  Announce &
  Clock &
  Authenticated &
  SyncOwner &
  FlushOutboxDeps &
  PullVaultsDeps &
  PullItemsDeps;

export const OFFLINE_SYNC = "Offline — changes are saved on this device and will sync later";
export const PASSWORD_CHANGED =
  "Your master password was changed on another device. Lock and unlock with the new one.";

function syncErrorText(e: unknown): string {
  if (e instanceof OfflineError) return OFFLINE_SYNC;
  if (isMfaDemand(e) || (e instanceof ApiError && e.status === 428)) return VERIFY_TO_SYNC;
  if (e instanceof ApiError && e.status === 409) return PASSWORD_CHANGED;
  return e instanceof Error ? e.message : String(e);
}

/** One pass: push, pull vaults, push what waited for a rotated key, pull items, then membership checks. */
export async function syncOnce(engine: SyncRunDeps): Promise<void> {
  const profile = await engine.loadProfile();
  const unlocked = await engine.session.get("unlocked");
  if (profile?.serverUrl == null || unlocked === undefined) return;
  const serverUrl = profile.serverUrl;
  try {
    const warning = await engine.withAuthRetry(async (token) => {
      const skipped = await flushOutbox(engine, serverUrl, token);
      await pullVaults(engine, serverUrl, token);
      if (skipped.size > 0) await flushOutbox(engine, serverUrl, token);
      await pullItems(engine, serverUrl, token);
      const membership = await engine.syncHooks.pinMembers();
      const rotation = await engine.syncHooks.rotateFlagged();
      return rotation ?? membership;
    });
    await engine.syncHooks.flushAttachments();
    await engine.exclusive(async () => {
      const meta = await engine.loadMeta();
      await engine.local.set("meta", { ...meta, lastSync: new Date(engine.now()).toISOString() });
    });
    engine.syncState.error = warning;
  } catch (e) {
    engine.syncState.error = syncErrorText(e);
  }
}

/** Starts a run, or asks the running one to go once more; resolves when the run has finished. */
export function sync(engine: SyncRunDeps): Promise<void> {
  if (engine.syncState.run !== null) {
    engine.syncState.repeat = true;
    return engine.syncState.run;
  }
  const run = (async () => {
    do {
      engine.syncState.repeat = false;
      await syncOnce(engine);
    } while (engine.syncState.repeat as boolean);
  })();
  engine.syncState.run = run.finally(() => {
    engine.syncState.run = null;
    engine.emit();
  });
  engine.emit();
  return engine.syncState.run;
}
