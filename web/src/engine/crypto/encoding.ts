import type { Bytes } from "./bytes";

const utf8Encoder = new TextEncoder();
const utf8Decoder = new TextDecoder("utf-8", { fatal: true });

export function utf8(text: string): Bytes {
  // Labels and most JSON are ASCII; copying them directly is several times faster than the encoder.
  const out = new Uint8Array(text.length);
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    if (code > 0x7f) return utf8Encoder.encode(text);
    out[i] = code;
  }
  return out;
}

export function fromUtf8(bytes: Uint8Array): string {
  return utf8Decoder.decode(bytes);
}

const BASE64_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
const BASE64URL_ALPHABET = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

const asciiDecoder = new TextDecoder("latin1");

// Characters are written as bytes and decoded once: appending to a string per group takes
// seconds for an attachment of a few megabytes.
function encode64(bytes: Uint8Array, alphabet: string, pad: boolean): string {
  const digits = new Uint8Array(64);
  for (let d = 0; d < 64; d++) digits[d] = alphabet.charCodeAt(d);
  const whole = bytes.length - (bytes.length % 3);
  const rest = bytes.length - whole;
  const out = new Uint8Array((whole / 3) * 4 + (rest === 0 ? 0 : pad ? 4 : rest + 1));
  let o = 0;
  for (let i = 0; i < whole; i += 3) {
    const n = ((bytes[i] ?? 0) << 16) | ((bytes[i + 1] ?? 0) << 8) | (bytes[i + 2] ?? 0);
    out[o] = digits[n >>> 18] ?? 0;
    out[o + 1] = digits[(n >>> 12) & 63] ?? 0;
    out[o + 2] = digits[(n >>> 6) & 63] ?? 0;
    out[o + 3] = digits[n & 63] ?? 0;
    o += 4;
  }
  if (rest > 0) {
    const n = ((bytes[whole] ?? 0) << 16) | (rest === 2 ? (bytes[whole + 1] ?? 0) << 8 : 0);
    out[o++] = digits[n >>> 18] ?? 0;
    out[o++] = digits[(n >>> 12) & 63] ?? 0;
    if (rest === 2) out[o++] = digits[(n >>> 6) & 63] ?? 0;
    if (pad) while (o < out.length) out[o++] = 61; /* = */
  }
  return asciiDecoder.decode(out);
}

const lookups = new Map<string, Int16Array>();

/** Digit values by character code (-1 outside the alphabet), built once per alphabet. */
function lookupFor(alphabet: string): Int16Array {
  let table = lookups.get(alphabet);
  if (table === undefined) {
    table = new Int16Array(128).fill(-1);
    for (let i = 0; i < alphabet.length; i++) table[alphabet.charCodeAt(i)] = i;
    lookups.set(alphabet, table);
  }
  return table;
}

/** Big-endian digits of `bitsPerDigit` bits; trailing bits that do not fill a byte are dropped. */
function decodeDigits(text: string, alphabet: string, bitsPerDigit: number): Bytes | null {
  const table = lookupFor(alphabet);
  const out = new Uint8Array(Math.floor((text.length * bitsPerDigit) / 8));
  let bits = 0;
  let value = 0;
  let index = 0;
  for (let i = 0; i < text.length; i++) {
    const code = text.charCodeAt(i);
    const digit = code < 128 ? (table[code] ?? -1) : -1;
    if (digit < 0) return null;
    value = ((value << bitsPerDigit) | digit) & 0xffff;
    bits += bitsPerDigit;
    if (bits >= 8) {
      bits -= 8;
      out[index++] = (value >>> bits) & 0xff;
    }
  }
  return out;
}

function decode64(text: string, alphabet: string): Bytes {
  let end = text.length;
  while (end > 0 && end > text.length - 2 && text.charCodeAt(end - 1) === 61 /* = */) end--;
  const body = end === text.length ? text : text.slice(0, end);
  const bytes = body.length % 4 === 1 ? null : decodeDigits(body, alphabet, 6);
  if (bytes === null) throw new Error("bad base64 text");
  return bytes;
}

/** base64url without padding; the form of every binary value in JSON and storage. */
export function toBase64Url(bytes: Uint8Array): string {
  return encode64(bytes, BASE64URL_ALPHABET, false);
}

/** Accepts input with or without padding. */
export function fromBase64Url(text: string): Bytes {
  return decode64(text, BASE64URL_ALPHABET);
}

/** Standard base64 with padding (SSH formats). */
export function toBase64(bytes: Uint8Array): string {
  return encode64(bytes, BASE64_ALPHABET, true);
}

export function fromBase64(text: string): Bytes {
  return decode64(text, BASE64_ALPHABET);
}

export function toHex(bytes: Uint8Array): string {
  return Array.from(bytes, (b) => b.toString(16).padStart(2, "0")).join("");
}

export function fromHex(hex: string): Bytes {
  if (hex.length % 2 !== 0 || !/^[0-9a-fA-F]*$/.test(hex)) throw new Error("bad hexadecimal text");
  const out = new Uint8Array(hex.length / 2);
  for (let i = 0; i < out.length; i++) out[i] = parseInt(hex.slice(i * 2, i * 2 + 2), 16);
  return out;
}

/** Big-endian base32 over any 32-letter alphabet; null on a character outside it. */
export function decodeBase32With(alphabet: string, text: string): Bytes | null {
  return decodeDigits(text, alphabet, 5);
}

/** Big-endian base32 without padding; the last character carries the leftover bits, zero-filled. */
export function encodeBase32With(alphabet: string, bytes: Uint8Array): string {
  let out = "";
  let bits = 0;
  let value = 0;
  for (const byte of bytes) {
    value = ((value << 8) | byte) & 0xffff;
    bits += 8;
    while (bits >= 5) {
      bits -= 5;
      out += alphabet[(value >>> bits) & 31] ?? "";
    }
  }
  if (bits > 0) out += alphabet[(value << (5 - bits)) & 31] ?? "";
  return out;
}

export const RFC4648_BASE32 = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
