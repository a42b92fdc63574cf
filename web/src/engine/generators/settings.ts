export interface RandomSettings {
  kind: "random";
  length: number;
  upper: boolean;
  lower: boolean;
  digits: boolean;
  symbols: boolean;
  avoidAmbiguous: boolean;
}

export interface PassphraseSettings {
  kind: "passphrase";
  words: number;
  separator: string;
  capitalize: boolean;
  includeNumber: boolean;
}

export type GeneratorSettings = RandomSettings | PassphraseSettings;

export const DEFAULT_RANDOM: RandomSettings = {
  kind: "random",
  length: 20,
  upper: true,
  lower: true,
  digits: true,
  symbols: true,
  avoidAmbiguous: true,
};

export const DEFAULT_PASSPHRASE: PassphraseSettings = {
  kind: "passphrase",
  words: 5,
  separator: "-",
  capitalize: true,
  includeNumber: true,
};

export const CHARACTER_CLASSES = {
  upper: "ABCDEFGHIJKLMNOPQRSTUVWXYZ",
  lower: "abcdefghijklmnopqrstuvwxyz",
  digits: "0123456789",
  symbols: "!@#$%^&*()-_=+[]{};:,.?/~",
} as const;

export const LOOK_ALIKES = "Il1O0o|`'\"";

/** Rounded and clamped; a missing or non-finite number takes the low end. */
export function clampCount(value: number, min: number, max: number): number {
  const rounded = Math.round(value);
  return Number.isFinite(rounded) ? Math.min(max, Math.max(min, rounded)) : min;
}

/** The switched-on classes, look-alikes removed when asked; lower case alone when none is on. */
export function activeClasses(settings: RandomSettings): string[] {
  const strip = (chars: string) =>
    settings.avoidAmbiguous
      ? Array.from(chars)
          .filter((c) => !LOOK_ALIKES.includes(c))
          .join("")
      : chars;
  const classes = (["upper", "lower", "digits", "symbols"] as const)
    .filter((name) => settings[name])
    .map((name) => strip(CHARACTER_CLASSES[name]))
    .filter((chars) => chars.length > 0);
  return classes.length > 0 ? classes : [strip(CHARACTER_CLASSES.lower)];
}
