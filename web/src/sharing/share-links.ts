/**
 * Item share links: a read-only copy sealed under a fresh key. The server keeps the ciphertext,
 * an expiry and a view limit; the key lives only in the link's fragment, which browsers never send.
 */
import { toBase64Url, utf8 } from "../engine/crypto/encoding";
import { sealSymmetric } from "../engine/crypto/envelope";
import { randomBytes, randomUuid } from "../engine/crypto/primitives";
import { isConcealed, itemKind } from "../engine/records/item-kinds";
import type { DecryptedItem } from "../engine/records/types";
import { fieldLabel } from "./field-labels";
import type { SharingHost } from "./host";
import { sharingLabels } from "./labels";
import { requireSyncing } from "./member-trust";
import { DELETED_ITEM, ITEM_UNAVAILABLE, NO_PASSKEY_LINKS } from "./texts";
import { holdsOneTimeCode, totpSecrets } from "./totp-secrets";

export const LIFETIMES = [3600, 86400, 604800, 2592000] as const;
export const DEFAULT_LIFETIME = 86400;
export const VIEW_LIMITS = [1, 5, null] as const;
export const DEFAULT_VIEWS = 1;
const NEVER_SHARED = new Set(["automationNotes", "recoveryCodes"]);

export interface ShareOptions {
  expiresIn?: number;
  /** null for unlimited */
  maxViews?: number | null;
  includeTotp?: boolean;
}

export interface SharedField {
  label: string;
  value: string;
  concealed: boolean;
  kind?: string;
}

export interface ShareDocument {
  v: 1;
  title: string;
  category: string;
  url?: string;
  fields: SharedField[];
  sharedAt: string;
}

export function shareDocument(item: DecryptedItem, includeTotp: boolean, now: Date): ShareDocument {
  const secrets = totpSecrets(item);
  const kind = itemKind(item.overview.category);
  const fields: SharedField[] = [];
  for (const spec of kind.fields) {
    const value = item.details.fields[spec.key];
    if (NEVER_SHARED.has(spec.key) || typeof value !== "string" || value === "") continue;
    const otp = spec.kind === "totp" || holdsOneTimeCode(value, secrets);
    if (otp && !includeTotp) continue;
    fields.push({
      label: fieldLabel(spec.key),
      value,
      concealed: isConcealed(spec) || otp,
      kind: spec.kind,
    });
  }
  for (const custom of item.details.custom ?? []) {
    if (typeof custom.value !== "string" || custom.value === "") continue;
    const otp = holdsOneTimeCode(custom.value, secrets);
    if (otp && !includeTotp) continue;
    fields.push({
      label: custom.label === "" ? "Field" : custom.label,
      value: custom.value,
      concealed: custom.concealed || otp,
    });
  }
  const doc: ShareDocument = {
    v: 1,
    title: item.overview.title,
    category: kind.label,
    fields,
    sharedAt: now.toISOString(),
  };
  const url = (item.overview.urls ?? []).find((u) => typeof u === "string" && u.trim() !== "");
  if (url !== undefined) doc.url = url;
  return doc;
}

export interface CreatedShareLink {
  id: string;
  url: string;
  expiresAt: unknown;
}

export async function createShareLink(
  host: SharingHost,
  itemId: string,
  options: ShareOptions = {},
): Promise<CreatedShareLink> {
  await requireSyncing(host);
  const item = (await host.listItems()).find((i) => i.id === itemId);
  if (item === undefined || item.trashed) throw new Error(ITEM_UNAVAILABLE);
  if (item.overview.category === "passkey") throw new Error(NO_PASSKEY_LINKS);
  const doc = shareDocument(item, options.includeTotp === true, new Date(host.now()));
  const id = randomUuid();
  const key = randomBytes(32);
  const ciphertext = toBase64Url(
    await sealSymmetric(key, utf8(JSON.stringify(doc)), sharingLabels.share(id)),
  );
  const answer = await host.request("/v1/shares", "POST", {
    id,
    vaultId: item.vaultId,
    itemId,
    ciphertext,
    expiresIn: options.expiresIn ?? DEFAULT_LIFETIME,
    maxViews: options.maxViews === undefined ? DEFAULT_VIEWS : options.maxViews,
  });
  if (typeof answer.token !== "string") throw new Error("The server sent an unexpected answer");
  const serverUrl = ((await host.requireProfile()).serverUrl ?? "").replace(/\/+$/, "");
  return {
    id,
    url: `${serverUrl}/s/#${answer.token}.${toBase64Url(key)}`,
    expiresAt: answer.expiresAt,
  };
}

export interface ShareLinkView {
  id: string;
  itemId: string;
  itemTitle: string;
  expiresAt: unknown;
  maxViews: number | null;
  views: number;
  active: boolean;
}

export async function listShareLinks(host: SharingHost, itemId?: string): Promise<ShareLinkView[]> {
  await requireSyncing(host);
  const answer = await host.request("/v1/shares");
  const shares: unknown[] = Array.isArray(answer.shares) ? answer.shares : [];
  const titles = new Map((await host.listItems()).map((i) => [i.id, i.overview.title]));
  return shares
    .filter((s): s is Record<string, unknown> => typeof s === "object" && s !== null)
    .filter((s) => typeof s.id === "string" && typeof s.itemId === "string")
    .filter((s) => itemId === undefined || s.itemId === itemId)
    .map((s) => ({
      id: s.id as string,
      itemId: s.itemId as string,
      itemTitle: titles.get(s.itemId as string) ?? DELETED_ITEM,
      expiresAt: s.expiresAt,
      maxViews: typeof s.maxViews === "number" ? s.maxViews : null,
      views: typeof s.views === "number" ? s.views : 0,
      active: s.active === true,
    }));
}

export async function revokeShareLink(host: SharingHost, shareId: string): Promise<void> {
  await requireSyncing(host);
  await host.request(`/v1/shares/${encodeURIComponent(shareId)}`, "DELETE", {});
}

/** What the screen says after a revoke. */
export const revokedText = (active: boolean) => (active ? "Link revoked" : "Link removed");

/** "3 views", "1 of 5 views used". */
export function shareUseText(views: number, maxViews: number | null): string {
  if (maxViews === null) return `${String(views)} view${views === 1 ? "" : "s"}`;
  return `${String(views)} of ${String(maxViews)} view${maxViews === 1 ? "" : "s"} used`;
}
