export type MfaMethod = "totp" | "sms" | "backup";

export interface MfaDemand {
  mfaToken: string;
  methods: MfaMethod[];
  phoneHint: string | null;
}

const METHODS: readonly string[] = ["totp", "sms", "backup"];

/** The server wants a second factor before it starts a session. */
export class MfaRequiredError extends Error {
  readonly mfa: MfaDemand;

  constructor(mfa: MfaDemand) {
    super("Enter a code to finish signing in");
    this.name = "MfaRequiredError";
    this.mfa = mfa;
  }
}

export function mfaDemand(mfaToken: string, methods: unknown, phoneHint: unknown): MfaDemand {
  const list = Array.isArray(methods)
    ? methods.filter((m): m is MfaMethod => typeof m === "string" && METHODS.includes(m))
    : [];
  return { mfaToken, methods: list, phoneHint: typeof phoneHint === "string" ? phoneHint : null };
}

/** Any value whose `mfa` member has a text token and a list of methods counts as a demand. */
export function isMfaDemand(e: unknown): e is { mfa: MfaDemand } {
  if (typeof e !== "object" || e === null) return false;
  const mfa = (e as { mfa?: unknown }).mfa;
  if (typeof mfa !== "object" || mfa === null) return false;
  const { mfaToken, methods } = mfa as Record<string, unknown>;
  return typeof mfaToken === "string" && Array.isArray(methods);
}
