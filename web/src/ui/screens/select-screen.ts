import type { EngineState } from "../vault/engine-api";

export type Screen = "busy" | "onboarding" | "lock" | "frame";

/** Which screen the window shows: the order matters (a new Secret Key beats an unlocked vault). */
export function selectScreen(state: EngineState | null, newSecretKey: boolean): Screen {
  if (state === null) return "busy";
  if (state.status === "no-account" || newSecretKey) return "onboarding";
  if (state.status === "locked") return "lock";
  return "frame";
}
