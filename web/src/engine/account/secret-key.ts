import type { Bytes } from "../crypto/bytes";
import { decodeBase32With, encodeBase32With } from "../crypto/encoding";
import { randomBytes } from "../crypto/primitives";

export const SECRET_KEY_VERSION = "BR";
const CROCKFORD = "0123456789ABCDEFGHJKMNPQRSTVWXYZ";
const GROUPS = [6, 5, 5, 5, 5];
const INVALID = "Invalid Secret Key";

export interface SecretKey {
  version: typeof SECRET_KEY_VERSION;
  bytes: Bytes;
  text: string;
}

export function formatSecretKey(bytes: Uint8Array): string {
  const digits = encodeBase32With(CROCKFORD, bytes);
  const groups: string[] = [];
  let offset = 0;
  for (const size of GROUPS) {
    groups.push(digits.slice(offset, offset + size));
    offset += size;
  }
  return [SECRET_KEY_VERSION, ...groups].join("-");
}

export function generateSecretKey(): SecretKey {
  const bytes = randomBytes(16);
  return { version: SECRET_KEY_VERSION, bytes, text: formatSecretKey(bytes) };
}

/** Forgiving about case, spacing and the letters people confuse with digits. */
export function parseSecretKey(text: string): Bytes {
  const compact = text.trim().toUpperCase().replace(/[\s-]/g, "");
  if (!compact.startsWith(SECRET_KEY_VERSION)) throw new Error(INVALID);
  const digits = compact.slice(SECRET_KEY_VERSION.length).replace(/O/g, "0").replace(/[IL]/g, "1");
  if (digits.length !== 26) throw new Error(INVALID);
  const last = CROCKFORD.indexOf(digits.slice(-1));
  if (last < 0 || (last & 3) !== 0) throw new Error(INVALID);
  const bytes = decodeBase32With(CROCKFORD, digits);
  if (bytes?.length !== 16) throw new Error(INVALID);
  return bytes;
}
