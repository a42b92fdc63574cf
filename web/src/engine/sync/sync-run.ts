import { ApiError } from "../api/api-error";
import { OfflineError } from "../api/offline-error";
import type { Engine } from "../core/engine";
import { VERIFY_TO_SYNC } from "../core/texts";
import { isMfaDemand } from "../session/mfa-error";
import type { UnlockedSession } from "../store/records";
import { flushOutbox } from "./flush-outbox";
import { pullItems } from "./pull-items";
import { pullVaults } from "./pull-vaults";

export const OFFLINE_SYNC = "Offline — changes are saved on this device and will sync later";
export const PASSWORD_CHANGED = "Your master password was changed on another device. Lock and unlock with the new one.";

function syncErrorText(e: unknown): string {
  if (e instanceof OfflineError) return OFFLINE_SYNC;
  if (isMfaDemand(e) || (e instanceof ApiError && e.status === 428)) return VERIFY_TO_SYNC;
  if (e instanceof ApiError && e.status === 409) return PASSWORD_CHANGED;
  return e instanceof Error ? e.message : String(e);
}

/** One pass: push, pull vaults, push what waited for a rotated key, pull items, then membership checks. */
export async function syncOnce(engine: Engine): Promise<void> {
  const profile = await engine.loadProfile();
  const unlocked = await engine.session.get<UnlockedSession>("unlocked");
  if (profile?.serverUrl == null || unlocked === undefined) return;
  const serverUrl = profile.serverUrl;
  try {
    const warning = await engine.withAuthRetry(async (token) => {
      const skipped = await flushOutbox(engine, serverUrl, token);
      await pullVaults(engine, serverUrl, token);
      if (skipped.size > 0) await flushOutbox(engine, serverUrl, token);
      await pullItems(engine, serverUrl, token);
      const membership = await engine.hooks.pinMembers(engine);
      const rotation = await engine.hooks.rotateFlagged(engine);
      return rotation ?? membership;
    });
    await engine.hooks.flushAttachments(engine);
    await engine.exclusive(async () => {
      const meta = await engine.loadMeta();
      await engine.local.set("meta", { ...meta, lastSync: new Date(engine.now()).toISOString() });
    });
    engine.syncError = warning;
  } catch (e) {
    engine.syncError = syncErrorText(e);
  }
}

/** Starts a run, or asks the running one to go once more; resolves when the run has finished. */
export function sync(engine: Engine): Promise<void> {
  if (engine.syncRun !== null) {
    engine.syncRepeat = true;
    return engine.syncRun;
  }
  const run = (async () => {
    do {
      engine.syncRepeat = false;
      await syncOnce(engine);
    } while (engine.syncRepeat as boolean);
  })();
  engine.syncRun = run.finally(() => {
    engine.syncRun = null;
    engine.emit();
  });
  engine.emit();
  return engine.syncRun;
}
