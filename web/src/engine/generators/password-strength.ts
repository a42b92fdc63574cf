import { COMMON_PASSWORDS } from "./common-passwords";

export interface StrengthResult {
  score: 0 | 1 | 2 | 3 | 4;
  label: string;
  bits: number;
}

const LABELS = ["Very weak", "Weak", "Fair", "Strong", "Very strong"] as const;
const KEYBOARD_ROWS = ["qwertyuiop", "asdfghjkl", "zxcvbnm", "1234567890"];

function result(score: StrengthResult["score"], bits: number): StrengthResult {
  return { score, label: LABELS[score], bits: Math.round(bits) };
}

function poolSize(text: string): number {
  let pool = 0;
  if (/[a-z]/.test(text)) pool += 26;
  if (/[A-Z]/.test(text)) pool += 26;
  if (/[0-9]/.test(text)) pool += 10;
  if (/[^a-zA-Z0-9]/.test(text)) pool += 33;
  return pool;
}

/** Repeats and one-step runs ("aaa", "abc", "321") count a quarter each. */
function effectiveLength(chars: readonly string[]): number {
  const codes = chars.map((c) => c.codePointAt(0) ?? 0);
  let length = 0;
  codes.forEach((code, i) => {
    const previous = codes[i - 1];
    const beforeThat = codes[i - 2];
    const repeat = previous === code;
    const step =
      previous !== undefined &&
      beforeThat !== undefined &&
      Math.abs(code - previous) === 1 &&
      code - previous === previous - beforeThat;
    length += repeat || step ? 0.25 : 1;
  });
  return length;
}

/**
 * Half the length of every substring of 4 or more characters of a keyboard row that the text
 * contains, each counted once. One pass per row: a run of the row starting at a row position
 * holds every substring that starts there and ends within it.
 */
function keyboardPenalty(lower: string): number {
  let penalty = 0;
  for (const row of KEYBOARD_ROWS) {
    const seen = new Set<number>();
    for (let i = 0; i + 4 <= lower.length; i++) {
      const start = row.indexOf(lower.charAt(i));
      if (start < 0) continue;
      let end = start + 1;
      while (end < row.length && lower.charAt(i + end - start) === row.charAt(end)) end++;
      for (let stop = start + 4; stop <= end; stop++) {
        if (seen.has(start * 16 + stop)) continue;
        seen.add(start * 16 + stop);
        penalty += (stop - start) / 2;
      }
    }
  }
  return penalty;
}

function wordCount(text: string): number {
  return text.split(/[-_ .]+/).filter((part) => /^\p{L}{3,}\p{Nd}?$/u.test(part)).length;
}

export function passwordStrength(text: string): StrengthResult {
  if (text === "") return result(0, 0);
  const lower = text.toLowerCase();
  if (COMMON_PASSWORDS.has(lower) || COMMON_PASSWORDS.has(lower.replace(/[0-9!@#$%]+$/, "")))
    return result(0, 4);
  const length = Math.max(1, effectiveLength(Array.from(text)) - keyboardPenalty(lower));
  let bits = length * Math.log2(Math.max(poolSize(text), 2));
  const words = wordCount(text);
  if (words >= 3) bits = Math.max(bits * 0.6, words * 11);
  const score = bits < 28 ? 0 : bits < 40 ? 1 : bits < 60 ? 2 : bits < 80 ? 3 : 4;
  return result(score, bits);
}

/** What a new master password must reach: 10 characters and a score of at least 2. */
export function acceptableMasterPassword(text: string): boolean {
  return Array.from(text).length >= 10 && passwordStrength(text).score >= 2;
}
