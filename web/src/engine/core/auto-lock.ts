import type { EngineState } from "../store/records";
import type { Engine } from "./engine";
import { lock } from "./unlock";

const MINUTE_MS = 60000;

/** Locks after `autoLockMinutes` without calls or activity; 0 turns the timer off. */
export class AutoLock {
  private timer: ReturnType<typeof setTimeout> | undefined;

  constructor(private readonly engine: Engine) {}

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

export interface PageSignals {
  isVisible(): boolean;
  onVisible(fn: () => void): void;
  onOnline(fn: () => void): void;
}

/** Syncs every minute while unlocked and visible, on reconnect, and on becoming visible. */
export function startBackgroundSync(engine: Engine, page: PageSignals): () => void {
  const maybeSync = () => {
    void engine.state().then((state) => {
      if (state.status === "unlocked") void engine.sync();
    });
  };
  const interval = setInterval(() => {
    if (page.isVisible()) maybeSync();
  }, MINUTE_MS);
  page.onVisible(maybeSync);
  page.onOnline(maybeSync);
  return () => {
    clearInterval(interval);
  };
}
