import type { DecryptedItem } from "../records/types";

export const MAX_NOTE_LENGTH = 4000;
export const LOOKS_LIKE_SECRET =
  "That looks like a key, token or code. Automation notes are for account context only; secrets belong in the item's concealed fields, which only the user edits.";
export const HOLDS_ITEM_SECRET =
  "That note contains one of this item's secrets. Automation notes are for account context only.";

// Each published family by its prefix and shape.
const SECRET_PATTERNS: readonly RegExp[] = [
  /otpauth(-migration)?:\/\//i,
  /-----BEGIN ([A-Z0-9]+ )*(PRIVATE KEY|CERTIFICATE)( BLOCK)?-----/,
  /\b(sk|pk|rk)_(live|test)_[0-9A-Za-z]{10,}/,
  /\bwhsec_[0-9A-Za-z]{20,}/,
  /\bgh[pousr]_[0-9A-Za-z]{30,}/,
  /\bgithub_pat_[0-9A-Za-z_]{30,}/,
  /\bglpat-[0-9A-Za-z_-]{20,}/,
  /\b(AKIA|ASIA|ABIA|ACCA|AGPA|AIDA|AROA|ANPA|ANVA|AIPA)[0-9A-Z]{16}\b/,
  /\bxox[abposre]-[0-9A-Za-z-]{10,}/,
  /\bxapp-\d+-[0-9A-Za-z-]{10,}/,
  /\bAIza[0-9A-Za-z_-]{35}/,
  /\beyJ[0-9A-Za-z_-]{5,}\.eyJ[0-9A-Za-z_-]{5,}\.[0-9A-Za-z_-]*/,
];

const TOKEN_CHARS = /^[A-Za-z0-9+/=_.-]+$/;

function looksRandom(word: string): boolean {
  if (word.length < 32 || /^https?:\/\//i.test(word) || !TOKEN_CHARS.test(word)) return false;
  const classes = [/[a-z]/, /[A-Z]/, /[0-9]/].filter((c) => c.test(word)).length;
  return classes >= 2 && new Set(word).size >= 16;
}

/** A key, token or code that has no place in notes an agent can read back. */
export function looksLikeSecret(note: string): boolean {
  if (SECRET_PATTERNS.some((p) => p.test(note))) return true;
  return note.split(/\s+/).some(looksRandom);
}

const SECRET_FIELDS = [
  "password",
  "secretKey",
  "credential",
  "recoveryCodes",
  "totp",
  "pin",
  "cvv",
  "number",
];

function squeeze(value: string): string {
  return value.replace(/[\s-]+/g, "").toLowerCase();
}

/** Whether the note repeats one of the item's own secrets, however it is spaced or hyphenated. */
export function holdsItemSecret(item: DecryptedItem, note: string): boolean {
  const values = SECRET_FIELDS.map((key) => item.details.fields[key]);
  // Concealed custom fields are secrets too, and agents read these notes back.
  for (const field of item.details.custom ?? []) if (field.concealed) values.push(field.value);
  const squeezed = squeeze(note);
  return values.some(
    (value) =>
      typeof value === "string" &&
      value
        .split(/\s+/)
        .filter((word) => word.length >= 6)
        .map(squeeze)
        .some((word) => word !== "" && squeezed.includes(word)),
  );
}

/** The note's own checks, in order; null when it may be saved. */
export function noteProblem(item: DecryptedItem, note: unknown): string | null {
  if (typeof note !== "string") return "`text` must be a string";
  if (note.length > MAX_NOTE_LENGTH)
    return `Automation notes are at most ${MAX_NOTE_LENGTH} characters`;
  // eslint-disable-next-line no-control-regex
  if (/[\u0000-\u0008\u000B\u000C\u000E-\u001F\u007F]/.test(note))
    return "Automation notes can't contain control characters";
  if (looksLikeSecret(note)) return LOOKS_LIKE_SECRET;
  if (holdsItemSecret(item, note)) return HOLDS_ITEM_SECRET;
  return null;
}
