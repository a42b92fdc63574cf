import { pickRandom, randomBelow } from "./random-below";
import { clampCount, type PassphraseSettings } from "./settings";
import { WORD_LIST } from "./word-list";

export const MIN_WORDS = 3;
export const MAX_WORDS = 10;

export function generatePassphrase(settings: PassphraseSettings): string {
  const count = clampCount(settings.words, MIN_WORDS, MAX_WORDS);
  const words = Array.from({ length: count }, () => {
    const word = pickRandom(WORD_LIST);
    return settings.capitalize ? word.charAt(0).toUpperCase() + word.slice(1) : word;
  });
  if (settings.includeNumber) {
    const index = randomBelow(count);
    words[index] = `${words[index] ?? ""}${randomBelow(10)}`;
  }
  return words.join(settings.separator);
}
