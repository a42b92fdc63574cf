import { randomBytes } from "../crypto/primitives";

const RANGE = 2 ** 32;

function random32(): number {
  const bytes = randomBytes(4);
  return (
    (((bytes[0] ?? 0) << 24) >>> 0) +
    ((bytes[1] ?? 0) << 16) +
    ((bytes[2] ?? 0) << 8) +
    (bytes[3] ?? 0)
  );
}

/** A uniform integer in [0, n): draws again rather than bend the odds with a plain modulo. */
export function randomBelow(n: number): number {
  if (!Number.isInteger(n) || n < 1 || n > RANGE) throw new Error("bad range");
  const limit = Math.floor(RANGE / n) * n;
  for (;;) {
    const value = random32();
    if (value < limit) return value % n;
  }
}

export function pickRandom<T>(items: readonly T[]): T {
  const item = items[randomBelow(items.length)];
  if (item === undefined) throw new Error("bad range");
  return item;
}
