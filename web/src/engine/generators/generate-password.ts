import { generatePassphrase, MAX_WORDS, MIN_WORDS } from "./passphrase";
import { generateRandomPassword, MAX_LENGTH, MIN_LENGTH } from "./random-password";
import { activeClasses, clampCount, type GeneratorSettings } from "./settings";

export function generatePassword(settings: GeneratorSettings): string {
  return settings.kind === "passphrase"
    ? generatePassphrase(settings)
    : generateRandomPassword(settings);
}

/** Estimated bits of randomness of what these settings generate. */
export function generatorBits(settings: GeneratorSettings): number {
  if (settings.kind === "passphrase") {
    const words = clampCount(settings.words, MIN_WORDS, MAX_WORDS);
    return words * 12 + (settings.includeNumber ? Math.log2(10 * words) : 0);
  }
  const length = clampCount(settings.length, MIN_LENGTH, MAX_LENGTH);
  const pool = new Set(activeClasses(settings).join("")).size;
  return length * Math.log2(Math.max(2, pool));
}

/** The line shown under the generator. */
export function generatorBitsText(settings: GeneratorSettings): string {
  return `About ${Math.round(generatorBits(settings))} bits of randomness.`;
}
