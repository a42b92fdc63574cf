import type { Observable } from "../core/capabilities";
import type { EngineState } from "../store/records";

/** What these operations use of the engine. */
export type VaultStateReporterDeps = Observable;

/** Sends the state to the native half; a failure is the sender's to log, and the next change tries again. */
export type ReportUnlocked = (unlocked: boolean) => Promise<unknown>;

/** Tells the native half once at start and on every change between unlocked and anything else. */
export async function reportVaultState(
  engine: VaultStateReporterDeps,
  report: ReportUnlocked,
): Promise<() => void> {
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
