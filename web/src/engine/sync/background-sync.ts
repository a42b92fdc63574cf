import type { Observable } from "../core/capabilities";
import type { SyncControl } from "./sync-state";

const MINUTE_MS = 60000;

export interface PageSignals {
  isVisible(): boolean;
  onVisible(fn: () => void): void;
  onOnline(fn: () => void): void;
}

/** Syncs every minute while unlocked and visible, on reconnect, and on becoming visible. */
export function startBackgroundSync(
  engine: Observable & SyncControl,
  page: PageSignals,
): () => void {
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
