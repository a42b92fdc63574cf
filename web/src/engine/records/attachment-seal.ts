import type { Bytes } from "../crypto/bytes";
import { toHex } from "../crypto/encoding";
import { openSymmetric, sealSymmetric } from "../crypto/envelope";
import { labels } from "../crypto/labels";
import { sha256 } from "../crypto/primitives";

export interface AttachmentPlace {
  vaultId: string;
  itemId: string;
  attachmentId: string;
}

export interface SealedAttachment {
  sealed: Bytes;
  /** lower-case hex SHA-256 of the sealed bytes, as the attachment record keeps it */
  sha256: string;
}

export async function sealAttachment(
  key: Bytes,
  place: AttachmentPlace,
  content: Bytes,
): Promise<SealedAttachment> {
  const sealed = await sealSymmetric(
    key,
    content,
    labels.file(place.vaultId, place.itemId, place.attachmentId),
  );
  return { sealed, sha256: toHex(await sha256(sealed)) };
}

export async function openAttachment(
  key: Bytes,
  place: AttachmentPlace,
  sealed: Bytes,
): Promise<Bytes> {
  return openSymmetric(key, sealed, labels.file(place.vaultId, place.itemId, place.attachmentId));
}
