import type { EngineState } from "../store/records";

/** Texts from agents can hide direction overrides and invisible characters; those are dropped. */
const INVISIBLE = /[\u200B-\u200F\u202A-\u202E\u2060-\u2069\uFEFF]/g;

export const AGENT_LOCKED = "Obelin is locked. Ask the user to unlock it.";
export const UNREADABLE_REQUEST = "Obelin couldn't read that request";
export const SESSION_ENDED =
  "The session ended (revoked, expired, or Obelin was locked) before Obelin made the change. Nothing was changed.";

export function cleanText(value: unknown, max: number): string {
  if (typeof value !== "string") return "";
  return value.replace(INVISIBLE, "").slice(0, max);
}

/** Cleaned and trimmed; absent when nothing is left. */
export function cleanOptional(value: unknown, max: number): string | undefined {
  const text = cleanText(value, max).trim();
  return text === "" ? undefined : text;
}

/** Which account answered: lets the native half notice that another account was opened. */
export function accountLabel(state: Pick<EngineState, "serverUrl" | "email">): string {
  return `${state.serverUrl ?? "local"}|${state.email ?? ""}`;
}

export function payloadObject(payload: unknown): Record<string, unknown> {
  return typeof payload === "object" && payload !== null && !Array.isArray(payload)
    ? (payload as Record<string, unknown>)
    : {};
}
