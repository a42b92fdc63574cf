import type { Bytes } from "../crypto/bytes";
import { decodeBase32With, RFC4648_BASE32 } from "../crypto/encoding";
import type { HashName } from "../crypto/primitives";

export interface TotpParams {
  secret: Bytes;
  digits: number;
  period: number;
  algorithm: HashName;
}

const DEFAULTS = { digits: 6, period: 30, algorithm: "SHA-1" as HashName };
const ALGORITHMS: readonly HashName[] = ["SHA-1", "SHA-256", "SHA-512"];
const MIN_BARE_SECRET = 10;
const MAX_DIGITS = 10;

function decodeSecret(text: string): Bytes | null {
  return decodeBase32With(RFC4648_BASE32, text.toUpperCase().replace(/[\s=-]/g, ""));
}

/** A positive integer, else the default (a count of digits or seconds cannot be zero, negative or fractional). */
function positiveInteger(
  value: string | null,
  fallback: number,
  max = Number.MAX_SAFE_INTEGER,
): number {
  const number = Number(value ?? "");
  return Number.isInteger(number) && number > 0 && number <= max ? number : fallback;
}

/** "SHA1", "sha256" and "SHA-256" all name their hash; anything else means SHA-1. */
function algorithmOf(value: string | null): HashName {
  const name = (value ?? "").toUpperCase().replace(/SHA(?!-)/, "SHA-");
  return ALGORITHMS.find((known) => known === name) ?? DEFAULTS.algorithm;
}

function parseLink(text: string): TotpParams | null {
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  if (url.host.toLowerCase() !== "totp") return null;
  const secret = decodeSecret(url.searchParams.get("secret") ?? "");
  if (secret === null || secret.length === 0) return null;
  return {
    secret,
    digits: positiveInteger(url.searchParams.get("digits"), DEFAULTS.digits, MAX_DIGITS),
    period: positiveInteger(url.searchParams.get("period"), DEFAULTS.period),
    algorithm: algorithmOf(url.searchParams.get("algorithm")),
  };
}

/** An otpauth://totp link or a bare base32 setup key; null when it is neither. */
export function parseTotp(text: string): TotpParams | null {
  const trimmed = text.trim();
  if (trimmed === "") return null;
  if (/^otpauth:\/\//i.test(trimmed)) return parseLink(trimmed);
  const secret = decodeSecret(trimmed);
  if (secret === null || secret.length < MIN_BARE_SECRET) return null;
  return { secret, ...DEFAULTS };
}
