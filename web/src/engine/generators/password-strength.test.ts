import { describe, expect, it } from "vitest";
import { COMMON_PASSWORDS } from "./common-passwords";
import { acceptableMasterPassword, passwordStrength } from "./password-strength";

describe("passwordStrength", () => {
  it("knows 42 common passwords, all lower case", () => {
    expect(COMMON_PASSWORDS.size).toBe(42);
    for (const entry of COMMON_PASSWORDS) expect(entry).toBe(entry.toLowerCase());
  });

  it.each([
    ["empty text", "", 0, "Very weak", 0],
    ["a listed password in capitals", "PASSWORD", 0, "Very weak", 4],
    [
      "a listed word with digits and an exclamation mark after it",
      "Sunshine2024!",
      0,
      "Very weak",
      4,
    ],
    ["a digit run", "1234567890", 0, "Very weak", 4],
    ["twelve copies of one letter", "aaaaaaaaaaaa", 0, "Very weak", 18],
    ["a keyboard walk not on the list", "qwertyui", 0, "Very weak", 5],
    ["a short mixed password", "Tr0ub4d!", 2, "Fair", 53],
    [
      "four words: the word rule takes 60 per cent",
      "correct-horse-battery-staple",
      4,
      "Very strong",
      94,
    ],
    ["three short words: the word rule raises the estimate", "aaa aaa aaa", 1, "Weak", 33],
    ["a long random password", "x7#Kp2!vQz9@Lm4$Rt8w", 4, "Very strong", 131],
    [
      "one emoji twelve times: a character is a code point",
      "😀😀😀😀😀😀😀😀😀😀😀😀",
      0,
      "Very weak",
      19,
    ],
    ["a run of consecutive emoji between letters", "😀😁😂😃a😀b😁c", 2, "Fair", 44],
    ["walks on three keyboard rows", "asdf7qwer2zxcv91234", 2, "Fair", 49],
    ["four accented words", "naïve résumé déjà vu", 3, "Strong", 71],
  ])("scores %s", (_name, text, score, label, bits) => {
    expect(passwordStrength(text)).toEqual({ score, label, bits });
  });

  it("counts runs like abc and 321 as a quarter each", () => {
    expect(passwordStrength("abcdefgh").bits).toBeLessThan(passwordStrength("aqzmwxpl").bits / 2);
  });

  it.each([
    ["ten characters of score 2 or more", "Tr0ub4d!xz", true],
    ["nine characters", "Tr0ub4d!x", false],
    ["ten characters that score low", "aaaaaaaaaa", false],
  ])("accepts as a master password: %s", (_name, text, accepted) => {
    expect(acceptableMasterPassword(text)).toBe(accepted);
  });
});
