/** The generator view's controls: their ranges, choices and the settings they make. */
import {
  DEFAULT_PASSPHRASE,
  DEFAULT_RANDOM,
  type GeneratorSettings,
  type PassphraseSettings,
  type RandomSettings,
} from "../items/item-actions";

export const LENGTH_RANGE = { min: 8, max: 64 } as const;
export const WORDS_RANGE = { min: 3, max: 10 } as const;
export const SEPARATORS = [
  { value: "-", label: "Hyphen" },
  { value: ".", label: "Period" },
  { value: "_", label: "Underscore" },
  { value: " ", label: "Space" },
] as const;

/** Both kinds' settings at once, so switching kind keeps what was chosen for the other. */
export type GeneratorControls = Omit<RandomSettings, "kind"> &
  Omit<PassphraseSettings, "kind"> & { kind: GeneratorSettings["kind"] };

export const DEFAULT_CONTROLS: GeneratorControls = {
  ...DEFAULT_RANDOM,
  ...DEFAULT_PASSPHRASE,
  kind: "random",
};

function clamp(value: number, range: { min: number; max: number }): number {
  if (!Number.isFinite(value)) return range.min;
  return Math.min(range.max, Math.max(range.min, Math.round(value)));
}

export type ClassName = "upper" | "lower" | "digits" | "symbols";
export const CLASS_NAMES: readonly ClassName[] = ["upper", "lower", "digits", "symbols"];

export type ControlChange =
  | { type: "kind"; kind: GeneratorControls["kind"] }
  | { type: "length"; value: number }
  | { type: "words"; value: number }
  | { type: "class"; name: ClassName; on: boolean }
  | { type: "avoidAmbiguous" | "capitalize" | "includeNumber"; on: boolean }
  | { type: "separator"; value: string };

/** One control changed. The last character class stays on: a password needs at least one. */
export function changeControls(
  controls: GeneratorControls,
  change: ControlChange,
): GeneratorControls {
  switch (change.type) {
    case "kind":
      return { ...controls, kind: change.kind };
    case "length":
      return { ...controls, length: clamp(change.value, LENGTH_RANGE) };
    case "words":
      return { ...controls, words: clamp(change.value, WORDS_RANGE) };
    case "class":
      if (!change.on && CLASS_NAMES.filter((name) => controls[name]).length <= 1) return controls;
      return { ...controls, [change.name]: change.on };
    case "separator":
      return SEPARATORS.some((entry) => entry.value === change.value)
        ? { ...controls, separator: change.value }
        : controls;
    default:
      return { ...controls, [change.type]: change.on };
  }
}

/** Whether switching this class off is allowed: not when it is the only one on. */
export function classLocked(controls: GeneratorControls, name: ClassName): boolean {
  return controls[name] && CLASS_NAMES.filter((other) => controls[other]).length === 1;
}

export function settingsOf(controls: GeneratorControls): GeneratorSettings {
  if (controls.kind === "passphrase") {
    const { words, separator, capitalize, includeNumber } = controls;
    return { kind: "passphrase", words, separator, capitalize, includeNumber };
  }
  const { length, upper, lower, digits, symbols, avoidAmbiguous } = controls;
  return { kind: "random", length, upper, lower, digits, symbols, avoidAmbiguous };
}
