import { fromBase64Url, fromUtf8, toBase64Url, utf8 } from "../crypto/encoding";
import { openSymmetric, sealSymmetric, type SymmetricKey } from "../crypto/envelope";
import { labels } from "../crypto/labels";

export interface SealedItem {
  encOverview: string;
  encDetails: string;
}

export interface ItemDocuments {
  overview: unknown;
  details: unknown;
}

/** Both documents are bound to their vault and item, so a row copied elsewhere will not open. */
export async function sealItem(
  vaultKey: SymmetricKey,
  vaultId: string,
  itemId: string,
  documents: ItemDocuments,
): Promise<SealedItem> {
  const [overview, details] = await Promise.all([
    sealSymmetric(
      vaultKey,
      utf8(JSON.stringify(documents.overview)),
      labels.item(vaultId, itemId, "overview"),
    ),
    sealSymmetric(
      vaultKey,
      utf8(JSON.stringify(documents.details)),
      labels.item(vaultId, itemId, "details"),
    ),
  ]);
  return { encOverview: toBase64Url(overview), encDetails: toBase64Url(details) };
}

/** The raw documents; callers normalise them before use. */
export async function openItem(
  vaultKey: SymmetricKey,
  vaultId: string,
  itemId: string,
  sealed: SealedItem,
): Promise<ItemDocuments> {
  const [overview, details] = await Promise.all([
    openSymmetric(
      vaultKey,
      fromBase64Url(sealed.encOverview),
      labels.item(vaultId, itemId, "overview"),
    ),
    openSymmetric(
      vaultKey,
      fromBase64Url(sealed.encDetails),
      labels.item(vaultId, itemId, "details"),
    ),
  ]);
  return {
    overview: JSON.parse(fromUtf8(overview)) as unknown,
    details: JSON.parse(fromUtf8(details)) as unknown,
  };
}
