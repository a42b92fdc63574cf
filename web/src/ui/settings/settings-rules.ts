import { passwordStrength } from "../vault/engine-api";

/** "Lock automatically": minutes, 0 meaning only when the window closes. */
export const AUTO_LOCK_CHOICES = [
  { value: "1", label: "After 1 minute" },
  { value: "5", label: "After 5 minutes" },
  { value: "10", label: "After 10 minutes" },
  { value: "30", label: "After 30 minutes" },
  { value: "60", label: "After 1 hour" },
  { value: "0", label: "When I close the tab" },
] as const;

export const THEME_CHOICES = [
  { value: "system", label: "Match my device" },
  { value: "light", label: "Light" },
  { value: "dark", label: "Dark" },
] as const;

export type ThemeChoice = (typeof THEME_CHOICES)[number]["value"];

export function themeChoice(theme: string): ThemeChoice {
  return theme === "light" || theme === "dark" ? theme : "system";
}

/** The typed word, trimmed and lower-cased, must be "delete". */
export function canDeleteAccount(password: string, word: string): boolean {
  return password !== "" && word.trim().toLowerCase() === "delete";
}

export const MIN_MASTER_LENGTH = 10;
export const TOO_WEAK = "Choose something harder to guess";
export const NO_MATCH = "Passwords don't match";

export interface NewPasswordForm {
  current: string;
  next: string;
  confirm: string;
}

/** The errors the change-password form shows under its fields, and whether it may be sent. */
export function changePasswordCheck(form: NewPasswordForm): {
  weak: string | null;
  mismatch: string | null;
  ready: boolean;
} {
  const strong = form.next !== "" && passwordStrength(form.next).score >= 2;
  const weak = form.next !== "" && !strong ? TOO_WEAK : null;
  const mismatch = form.confirm !== "" && form.confirm !== form.next ? NO_MATCH : null;
  const ready =
    form.current !== "" &&
    form.next.length >= MIN_MASTER_LENGTH &&
    strong &&
    form.confirm === form.next;
  return { weak, mismatch, ready };
}

/** "Connect and upload": a server, the password and the accepted terms. */
export function canConnect(server: string, password: string, terms: boolean): boolean {
  return server.trim() !== "" && password !== "" && terms;
}
