/** Timing of a live one-time code: urgent in the last seconds, ticks just after each second. */

export const INVALID_SETUP_KEY = "Invalid setup key";
export const URGENT_SECONDS = 5;

/** Milliseconds until the next whole second, so every tick lands just after the clock turns. */
export function msToNextSecond(nowMs: number): number {
  return 1000 - (nowMs % 1000);
}
