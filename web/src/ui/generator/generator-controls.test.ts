import { describe, expect, it } from "vitest";
import {
  changeControls,
  classLocked,
  DEFAULT_CONTROLS,
  settingsOf,
  type ControlChange,
} from "./generator-controls";

describe("generator controls", () => {
  it("start from the engine's defaults", () => {
    expect(settingsOf(DEFAULT_CONTROLS)).toEqual({
      kind: "random",
      length: 20,
      upper: true,
      lower: true,
      digits: true,
      symbols: true,
      avoidAmbiguous: true,
    });
    expect(settingsOf({ ...DEFAULT_CONTROLS, kind: "passphrase" })).toEqual({
      kind: "passphrase",
      words: 5,
      separator: "-",
      capitalize: true,
      includeNumber: true,
    });
  });

  it.each<[string, ControlChange, Partial<typeof DEFAULT_CONTROLS>]>([
    ["length below the range", { type: "length", value: 2 }, { length: 8 }],
    ["length above the range", { type: "length", value: 100 }, { length: 64 }],
    ["a fractional length", { type: "length", value: 12.6 }, { length: 13 }],
    ["a length that is not a number", { type: "length", value: Number.NaN }, { length: 8 }],
    ["two words", { type: "words", value: 2 }, { words: 3 }],
    ["twelve words", { type: "words", value: 12 }, { words: 10 }],
    ["a space separator", { type: "separator", value: " " }, { separator: " " }],
    ["a separator not offered", { type: "separator", value: "+" }, { separator: "-" }],
    ["symbols off", { type: "class", name: "symbols", on: false }, { symbols: false }],
    ["look-alikes allowed", { type: "avoidAmbiguous", on: false }, { avoidAmbiguous: false }],
  ])("%s", (_name, change, expected) => {
    expect(changeControls(DEFAULT_CONTROLS, change)).toMatchObject(expected);
  });

  it("keeps the last character class on", () => {
    const onlyDigits = { ...DEFAULT_CONTROLS, upper: false, lower: false, symbols: false };
    expect(classLocked(onlyDigits, "digits")).toBe(true);
    expect(classLocked(onlyDigits, "upper")).toBe(false);
    expect(changeControls(onlyDigits, { type: "class", name: "digits", on: false })).toBe(
      onlyDigits,
    );
    expect(changeControls(onlyDigits, { type: "class", name: "upper", on: true }).upper).toBe(true);
  });
});
