import type { Engine } from "../core/engine";
import type { EngineState } from "../store/records";

export type ReportUnlocked = (unlocked: boolean) => Promise<unknown>;

/** Tells the native half once at start and on every change between unlocked and anything else. */
export async function reportVaultState(engine: Engine, report: ReportUnlocked): Promise<() => void> {
  let last: boolean | undefined;
  const send = (state: EngineState) => {
    const unlocked = state.status === "unlocked";
    if (unlocked === last) return;
    last = unlocked;
    report(unlocked).catch(() => undefined);
  };
  const stop = engine.subscribe(send);
  send(await engine.state());
  return stop;
}
