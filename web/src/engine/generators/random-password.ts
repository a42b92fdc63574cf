import { pickRandom, randomBelow } from "./random-below";
import { activeClasses, clampCount, type RandomSettings } from "./settings";

export const MIN_LENGTH = 8;
export const MAX_LENGTH = 64;

/** Every active class appears at least once; the order is then shuffled away. */
export function generateRandomPassword(settings: RandomSettings): string {
  const length = clampCount(settings.length, MIN_LENGTH, MAX_LENGTH);
  const classes = activeClasses(settings);
  const all = Array.from(classes.join(""));
  const chars = classes.map((chars) => pickRandom(Array.from(chars)));
  while (chars.length < length) chars.push(pickRandom(all));
  for (let i = chars.length - 1; i > 0; i--) {
    const j = randomBelow(i + 1);
    [chars[i], chars[j]] = [chars[j] as string, chars[i] as string];
  }
  return chars.join("");
}
