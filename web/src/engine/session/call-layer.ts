import { isMfaDemand, type MfaDemand } from "./mfa-error";
import { reauthenticate, type ReauthenticateDeps } from "./mfa";
import type { AutoLock } from "./auto-lock";
import { VERIFY_TO_SYNC } from "../core/texts";

const MAX_REPEATS = 3;
export const VERIFICATION_CANCELLED = "Verification cancelled";

/** Shows "Verify it's you" and resolves once `completeMfa` succeeded; rejects when the user cancels. */
export type VerifyPrompt = (demand: MfaDemand) => Promise<void>;

/**
 * Between the screens and the engine: every call re-arms the auto-lock timer, and a call that
 * meets a second-factor demand is repeated once the user has verified.
 */
export class CallLayer<E extends ReauthenticateDeps> {
  constructor(
    private readonly engine: E,
    private readonly autoLock: AutoLock,
    private readonly verify: VerifyPrompt,
  ) {}

  async call<T>(operation: (engine: E) => Promise<T>): Promise<T> {
    try {
      for (let attempt = 0; ; attempt++) {
        try {
          return await operation(this.engine);
        } catch (e) {
          if (attempt >= MAX_REPEATS) throw e;
          if (isMfaDemand(e)) {
            await this.verify(e.mfa);
          } else if (e instanceof Error && e.message === VERIFY_TO_SYNC) {
            await reauthenticate(this.engine);
          } else {
            throw e;
          }
        }
      }
    } finally {
      void this.autoLock.rearm();
    }
  }

  /** Pointer or key presses in the window, reported at most every 20 seconds. */
  activity(): void {
    void this.autoLock.rearm();
  }
}
