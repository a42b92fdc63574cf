/** Recovery codes: 20 random bytes shown as "RC-" and eight groups of four Crockford base32 digits. */
import type { Bytes } from "../engine/crypto/bytes";
import { decodeBase32With, encodeBase32With } from "../engine/crypto/encoding";
import { randomBytes } from "../engine/crypto/primitives";
import { BAD_RECOVERY_CODE } from "./texts";

const CROCKFORD = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
const CODE_BYTES = 20;
const CODE_DIGITS = 32;

export function formatRecoveryCode(bytes: Bytes): string {
  const digits = encodeBase32With(CROCKFORD, bytes);
  return "RC-" + (digits.match(/.{4}/g) ?? []).join("-");
}

export function generateRecoveryCode(): { bytes: Bytes; text: string } {
  const bytes = randomBytes(CODE_BYTES);
  return { bytes, text: formatRecoveryCode(bytes) };
}

/** Forgiving of case, spaces, hyphens and the letters people confuse with 0 and 1. */
export function parseRecoveryCode(typed: string): Bytes {
  let text = typed.trim().toUpperCase().replace(/[\s-]/g, "");
  if (!text.startsWith("RC")) throw new Error(BAD_RECOVERY_CODE);
  text = text.slice(2).replace(/O/g, "0").replace(/[IL]/g, "1");
  if (text.length !== CODE_DIGITS || !/^[0-9A-HJKMNP-TV-Z]*$/.test(text))
    throw new Error(BAD_RECOVERY_CODE);
  const bytes = decodeBase32With(CROCKFORD, text);
  if (bytes?.length !== CODE_BYTES) throw new Error(BAD_RECOVERY_CODE);
  return bytes;
}
