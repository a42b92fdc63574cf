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

const LOWER = 1;
const UPPER = 2;
const DIGIT = 4;
const OTHER = 8;

/** Counted over UTF-16 units, so any unit outside a-z, A-Z and 0-9 adds the symbol pool. */
function poolSize(text: string): number {
  let seen = 0;
  for (let i = 0; i < text.length && seen !== 15; i++) {
    const c = text.charCodeAt(i);
    if (c >= 97 && c <= 122) seen |= LOWER;
    else if (c >= 65 && c <= 90) seen |= UPPER;
    else if (c >= 48 && c <= 57) seen |= DIGIT;
    else seen |= OTHER;
  }
  return (
    (seen & LOWER ? 26 : 0) +
    (seen & UPPER ? 26 : 0) +
    (seen & DIGIT ? 10 : 0) +
    (seen & OTHER ? 33 : 0)
  );
}

/** Repeats and one-step runs ("aaa", "abc", "321") count a quarter each; counted per code point. */
function effectiveLength(text: string): number {
  let length = 0;
  let count = 0;
  let previous = 0;
  let beforeThat = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.codePointAt(i) ?? 0;
    if (code > 0xffff) i++;
    const repeat = count >= 1 && previous === code;
    const step =
      count >= 2 && Math.abs(code - previous) === 1 && code - previous === previous - beforeThat;
    length += repeat || step ? 0.25 : 1;
    beforeThat = previous;
    previous = code;
    count++;
  }
  return length;
}

/** For each key of the rows, its row (high bits) and place in it, plus one; 0 for no key. */
const KEY_PLACES = (() => {
  const places = new Uint8Array(128);
  KEYBOARD_ROWS.forEach((row, r) => {
    for (let at = 0; at < row.length; at++) places[row.charCodeAt(at)] = r * 16 + at + 1;
  });
  return places;
})();

/**
 * Half the length of every substring of 4 or more characters of a keyboard row that the text
 * contains, each counted once. The rows share no key, so one pass serves all of them: a run
 * of a row starting at a row position holds every substring that starts there and ends
 * within it.
 */
function keyboardPenalty(lower: string): number {
  let penalty = 0;
  let seen: Set<number> | null = null;
  for (let i = 0; i + 4 <= lower.length; i++) {
    const c = lower.charCodeAt(i);
    const place = c < 128 ? (KEY_PLACES[c] ?? 0) : 0;
    if (place === 0) continue;
    const r = (place - 1) >> 4;
    const start = (place - 1) & 15;
    const row = KEYBOARD_ROWS[r] ?? "";
    let end = start + 1;
    while (end < row.length && lower.charCodeAt(i + end - start) === row.charCodeAt(end)) end++;
    for (let stop = start + 4; stop <= end; stop++) {
      const key = r * 256 + start * 16 + stop;
      seen ??= new Set();
      if (seen.has(key)) continue;
      seen.add(key);
      penalty += (stop - start) / 2;
    }
  }
  return penalty;
}

function isWordSeparator(c: number): boolean {
  return c === 45 || c === 95 || c === 32 || c === 46; // - _ space .
}

/** Words only count from three on; fewer than two separators cannot give three. */
function wordCount(text: string): number {
  let separators = 0;
  for (let i = 0; i < text.length && separators < 2; i++)
    if (isWordSeparator(text.charCodeAt(i))) separators++;
  if (separators < 2) return 0;
  return text.split(/[-_ .]+/).filter((part) => /^\p{L}{3,}\p{Nd}?$/u.test(part)).length;
}

/** The text without its trailing digits and !@#$% ("sunshine2024!" is "sunshine"). */
function withoutTrailingMarks(lower: string): string {
  let end = lower.length;
  while (end > 0 && "0123456789!@#$%".includes(lower.charAt(end - 1))) end--;
  return lower.slice(0, end);
}

export function passwordStrength(text: string): StrengthResult {
  if (text === "") return result(0, 0);
  const lower = text.toLowerCase();
  if (COMMON_PASSWORDS.has(lower) || COMMON_PASSWORDS.has(withoutTrailingMarks(lower)))
    return result(0, 4);
  const length = Math.max(1, effectiveLength(text) - keyboardPenalty(lower));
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
