import { type Bytes, concatBytes } from "./bytes";
import { toHex, utf8 } from "./encoding";
import { labels } from "./labels";
import { sha256 } from "./primitives";

/** What two people read to each other before sharing: 32 hex digits in groups of four. */
export async function keyFingerprint(publicKey: Bytes): Promise<string> {
  const hash = await sha256(concatBytes(utf8(labels.fingerprint), publicKey));
  const hex = toHex(hash.subarray(0, 16));
  return (hex.match(/.{4}/g) ?? []).join(" ");
}
