/** How far the user has got in checking someone's key, as the screens show it. */
export type FingerprintState = "confirmed" | "changed" | "matches" | "mismatch" | "unchecked";

const hexOnly = (text: string) => text.toLowerCase().replace(/[^0-9a-f]/g, "");

/** Read aloud, fingerprints pick up spaces, dashes and capitals; none of them matter. */
export function sameFingerprint(typed: string, shown: string): boolean {
  const wanted = hexOnly(typed);
  return wanted !== "" && wanted === hexOnly(shown);
}

export interface FingerprintFacts {
  fingerprint: string;
  /** the key is the one the user confirmed before */
  confirmed: boolean;
  /** the user confirmed a different key for this account */
  keyChanged: boolean;
}

export function fingerprintState(facts: FingerprintFacts, typed: string): FingerprintState {
  if (facts.confirmed) return "confirmed";
  if (typed.trim() !== "")
    return sameFingerprint(typed, facts.fingerprint) ? "matches" : "mismatch";
  return facts.keyChanged ? "changed" : "unchecked";
}

/** Whether the screen may go ahead: a remembered key, or one the user just compared. */
export const fingerprintSettled = (state: FingerprintState) =>
  state === "confirmed" || state === "matches";
