import { describe, expect, it } from "vitest";
import { generateApiKey } from "./api-key";
import { generatePassword, generatorBits, generatorBitsText } from "./generate-password";
import { randomBelow } from "./random-below";
import {
  CHARACTER_CLASSES,
  DEFAULT_PASSPHRASE,
  DEFAULT_RANDOM,
  type RandomSettings,
} from "./settings";
import { WORD_LIST } from "./word-list";

const RUNS = 200;
const all = { ...DEFAULT_RANDOM, avoidAmbiguous: false };

describe("randomBelow", () => {
  it.each([0, -1, 1.5, 2 ** 32 + 1, Number.NaN])("refuses %d with bad range", (n) => {
    expect(() => randomBelow(n)).toThrow("bad range");
  });

  it("stays below n, down to 1 and up to 2^32", () => {
    expect(randomBelow(1)).toBe(0);
    for (let i = 0; i < RUNS; i++) expect(randomBelow(7)).toBeLessThan(7);
    expect(randomBelow(2 ** 32)).toBeLessThan(2 ** 32);
  });
});

describe("random passwords", () => {
  it("puts every class into even the shortest password", () => {
    for (let i = 0; i < RUNS; i++) {
      const password = generatePassword({ ...all, length: 8 });
      expect(password).toHaveLength(8);
      for (const chars of Object.values(CHARACTER_CLASSES))
        expect(Array.from(password).some((c) => chars.includes(c))).toBe(true);
    }
  });

  it("never uses look-alikes when asked to avoid them", () => {
    const text = Array.from({ length: RUNS }, () =>
      generatePassword({ ...DEFAULT_RANDOM, length: 64 }),
    ).join("");
    expect(text).not.toMatch(/[Il1O0o|`'"]/);
  });

  it.each<[string, Partial<RandomSettings>, number, RegExp]>([
    ["a length below 8", { length: 3 }, 8, /^[\s\S]{8}$/],
    ["a length above 64", { length: 100 }, 64, /^[\s\S]{64}$/],
    ["a fractional length", { length: 12.6 }, 13, /^[\s\S]{13}$/],
    [
      "no classes at all",
      { upper: false, lower: false, digits: false, symbols: false },
      20,
      /^[a-z]{20}$/,
    ],
    ["digits only", { upper: false, lower: false, symbols: false }, 20, /^[0-9]{20}$/],
  ])("handles %s", (_name, change, length, shape) => {
    const password = generatePassword({ ...all, ...change });
    expect(password).toHaveLength(length);
    expect(password).toMatch(shape);
  });
});

describe("passphrases", () => {
  it.each([
    [2, 3],
    [12, 10],
    [5, 5],
  ])("asked for %i words gives %i", (words, count) => {
    expect(generatePassword({ ...DEFAULT_PASSPHRASE, words }).split("-")).toHaveLength(count);
  });

  it("capitalises each word and adds one digit to one word", () => {
    for (let i = 0; i < 50; i++) {
      const words = generatePassword({ ...DEFAULT_PASSPHRASE, separator: " " }).split(" ");
      expect(words.every((w) => /^[A-Z][a-z]+[0-9]?$/.test(w))).toBe(true);
      expect(words.filter((w) => /[0-9]$/.test(w))).toHaveLength(1);
    }
  });

  it("draws plain words from the list when asked for nothing more", () => {
    const words = generatePassword({
      ...DEFAULT_PASSPHRASE,
      capitalize: false,
      includeNumber: false,
      separator: ".",
    }).split(".");
    expect(words.every((w) => WORD_LIST.includes(w))).toBe(true);
  });

  it("uses 4096 distinct lower-case words of 4 to 6 letters in alphabetical order", () => {
    expect(WORD_LIST).toHaveLength(4096);
    expect(new Set(WORD_LIST).size).toBe(4096);
    expect(WORD_LIST.every((w) => /^[a-z]{4,6}$/.test(w))).toBe(true);
    expect([...WORD_LIST].sort()).toEqual(WORD_LIST);
  });
});

describe("generatorBits", () => {
  it.each([
    ["5 words with a number", DEFAULT_PASSPHRASE, 60 + Math.log2(50)],
    ["3 words, no number", { ...DEFAULT_PASSPHRASE, words: 3, includeNumber: false }, 36],
    [
      "20 characters of all classes without look-alikes",
      DEFAULT_RANDOM,
      20 * Math.log2(24 + 24 + 8 + 25),
    ],
    ["all classes with look-alikes", all, 20 * Math.log2(26 + 26 + 10 + 25)],
    [
      "only digits without look-alikes",
      { ...DEFAULT_RANDOM, upper: false, lower: false, symbols: false },
      20 * Math.log2(8),
    ],
  ])("estimates %s", (_name, settings, bits) => {
    expect(generatorBits(settings)).toBeCloseTo(bits, 9);
  });

  it("says it in a sentence", () => {
    expect(generatorBitsText(DEFAULT_PASSPHRASE)).toBe("About 66 bits of randomness.");
  });
});

describe("generateApiKey", () => {
  it("gives 43 base64url characters, new every time", () => {
    const key = generateApiKey();
    expect(key).toMatch(/^[A-Za-z0-9_-]{43}$/);
    expect(generateApiKey()).not.toBe(key);
  });
});
