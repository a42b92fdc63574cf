import type { Bytes } from "./bytes";

export function bytesToBigInt(bytes: Uint8Array): bigint {
  let value = 0n;
  for (const byte of bytes) value = (value << 8n) | BigInt(byte);
  return value;
}

/** Big-endian with no leading zero bytes; zero becomes one zero byte. */
export function bigIntToBytes(value: bigint): Bytes {
  if (value < 0n) throw new Error("negative integer");
  let hex = value.toString(16);
  if (hex.length % 2 === 1) hex = "0" + hex;
  const out = new Uint8Array(hex.length / 2);
  for (let i = 0; i < out.length; i++) out[i] = parseInt(hex.slice(i * 2, i * 2 + 2), 16);
  return out;
}

/** Left-padded with zero bytes to `length`. */
export function bigIntToPadded(value: bigint, length: number): Bytes {
  const minimal = bigIntToBytes(value);
  if (minimal.length > length) throw new Error("integer too large to pad");
  const out = new Uint8Array(length);
  out.set(minimal, length - minimal.length);
  return out;
}

export function mod(value: bigint, modulus: bigint): bigint {
  const r = value % modulus;
  return r < 0n ? r + modulus : r;
}

export function modPow(base: bigint, exponent: bigint, modulus: bigint): bigint {
  if (modulus === 1n) return 0n;
  let result = 1n;
  let b = mod(base, modulus);
  let e = exponent;
  while (e > 0n) {
    if (e & 1n) result = (result * b) % modulus;
    e >>= 1n;
    b = (b * b) % modulus;
  }
  return result;
}
