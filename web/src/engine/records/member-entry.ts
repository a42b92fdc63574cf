import { type Bytes, concatBytes } from "../crypto/bytes";
import { toBase64Url, utf8 } from "../crypto/encoding";
import { labels } from "../crypto/labels";
import { sha256 } from "../crypto/primitives";

/** Names one account with one key: a member who changes key gets a different entry. */
export async function memberEntry(accountId: string, publicKey: Bytes): Promise<string> {
  const hash = await sha256(concatBytes(utf8(labels.vaultMember(accountId)), publicKey));
  return toBase64Url(hash.subarray(0, 16));
}
