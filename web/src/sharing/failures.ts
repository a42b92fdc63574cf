/**
 * Membership failures come in three kinds: a member list that can't be proven (never retried,
 * shown to the user), someone changing the vault meanwhile (retried after a sync), and the rest.
 */
export class VerificationFailure extends Error {
  constructor(message: string) {
    super(message);
    this.name = "VerificationFailure";
  }
}

export class RetryableFailure extends Error {
  constructor(message: string) {
    super(message);
    this.name = "RetryableFailure";
  }
}

/** Failures that end a sync instead of being skipped: no network, or a session the server refused. */
export function endsSync(e: unknown): boolean {
  if (!(e instanceof Error)) return false;
  if (e.name === "OfflineError") return true;
  return (e as { status?: unknown }).status === 401;
}
