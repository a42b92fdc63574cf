import type { MfaMethod } from "../vault/engine-api";

export const METHOD_LABELS: Record<MfaMethod, string> = {
  totp: "Authenticator app",
  sms: "Text message",
  backup: "Backup code",
};

export const CODE_LABELS: Record<MfaMethod, string> = {
  totp: "6-digit code from your authenticator app",
  sms: "Code from the text message",
  backup: "Backup code",
};

export const BACKUP_HINT =
  "One of the codes you saved when you turned on two-step verification. Each works once.";
export const SIGN_IN_EXPIRED = "This sign-in expired. Start again.";

/** "Verify" needs a code, and for a text message a code that was sent. */
export function canVerify(method: MfaMethod, code: string, sent: boolean): boolean {
  return code.trim() !== "" && (method !== "sms" || sent);
}

export function sendCodeLabel(phoneHint: string | null): string {
  return phoneHint === null || phoneHint === "" ? "Send code" : `Send code to ${phoneHint}`;
}
