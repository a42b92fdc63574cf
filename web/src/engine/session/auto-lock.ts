import type { EngineState } from "../store/records";
import type { Observable } from "../core/capabilities";
import { lock, type LockDeps } from "./unlock";

/** What these operations use of the engine. */
export type AutoLockDeps = Observable & LockDeps;

const MINUTE_MS = 60000;

/** Locks after `autoLockMinutes` without calls or activity; 0 turns the timer off. */
export class AutoLock {
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly engine: AutoLockDeps) {}

  start(): () => void {
    const stop = this.engine.subscribe((state) => {
      this.arm(state);
    });
    void this.rearm();
    return () => {
      stop();
      clearTimeout(this.timer);
    };
  }

  /** After every call through the call layer and every activity report. */
  async rearm(): Promise<void> {
    this.arm(await this.engine.state());
  }

  private arm(state: EngineState): void {
    clearTimeout(this.timer);
    this.timer = undefined;
    const minutes = state.settings.autoLockMinutes;
    if (state.status !== "unlocked" || !(minutes > 0)) return;
    this.timer = setTimeout(() => {
      void lock(this.engine);
    }, minutes * MINUTE_MS);
  }
}
