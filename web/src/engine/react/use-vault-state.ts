import { useEffect, useState } from "react";
import type { Observable } from "../core/capabilities";
import type { EngineState } from "../store/records";

/**
 * Delivers the current state, then every announced one, until the returned function is
 * called. A state computed for an earlier call never arrives after a later one.
 */
export function watchVaultState(
  engine: Observable,
  onState: (state: EngineState) => void,
): () => void {
  let live = true;
  let announced = false;
  const stop = engine.subscribe((state) => {
    announced = true;
    if (live) onState(state);
  });
  engine.state().then(
    (state) => {
      if (live && !announced) onState(state);
    },
    (e: unknown) => {
      console.error("couldn't read the vault state", e);
    },
  );
  return () => {
    live = false;
    stop();
  };
}

/** The vault's state for a screen: null until first read, then each change. */
export function useVaultState(engine: Observable): EngineState | null {
  const [state, setState] = useState<EngineState | null>(null);
  useEffect(() => watchVaultState(engine, setState), [engine]);
  return state;
}
