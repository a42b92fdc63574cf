import type { Bytes } from "../engine/crypto/bytes";
import { keyFingerprint } from "../engine/crypto/fingerprint";

const hexOnly = (text: string) => text.toLowerCase().replace(/[^0-9a-f]/g, "");

/** Spaces, dashes and case don't matter when a fingerprint is read aloud and typed. */
export async function fingerprintMatches(
  typed: string | null | undefined,
  publicKey: Bytes,
): Promise<boolean> {
  if (typeof typed !== "string") return false;
  const wanted = hexOnly(typed);
  return wanted !== "" && wanted === hexOnly(await keyFingerprint(publicKey));
}

/** The display fingerprint, or empty text for a key that doesn't parse. */
export async function fingerprintOrEmpty(publicKey: Bytes | null): Promise<string> {
  return publicKey === null ? "" : keyFingerprint(publicKey);
}
