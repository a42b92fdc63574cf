import { type Bytes, concatBytes } from "../crypto/bytes";
import { toBase64Url, utf8 } from "../crypto/encoding";
import { labels } from "../crypto/labels";
import { sha256 } from "../crypto/primitives";

/** Names a vault key without revealing it, to notice a key that changes under the same version. */
export async function vaultKeyIdentity(vaultKey: Bytes): Promise<string> {
  return toBase64Url(await sha256(concatBytes(utf8(labels.vaultKeyId), vaultKey)));
}
