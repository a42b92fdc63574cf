import type { Observable } from "../engine/core/capabilities";
import type { EngineState } from "../engine/store/records";

/** Tells the native half; a failure is the sender's to log, and the next change tries again. */
export type SendOneShot = (enabled: boolean) => Promise<unknown>;

/**
 * Keeps the native clipboard's one-shot mode in step with the setting. Only copies that clear
 * go through the native clipboard, so the mode is on only while clearing is on too.
 */
export async function followOneShotSetting(
  engine: Observable,
  send: SendOneShot,
): Promise<() => void> {
  let last: boolean | undefined;
  const update = (state: EngineState) => {
    const enabled = state.settings.oneShotClipboard && state.settings.clearClipboard;
    if (enabled === last) return;
    last = enabled;
    send(enabled).catch(() => {
      last = undefined;
    });
  };
  const stop = engine.subscribe(update);
  update(await engine.state());
  return stop;
}
