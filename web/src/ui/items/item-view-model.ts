/**
 * What the item view shows for one item: header, notices, actions, rows and websites.
 * Kept apart from the screen so the rules read as data.
 */
import {
  categoryFields,
  categoryLabel,
  isConcealedKind,
  isMultilineKind,
  type InputKind,
} from "./field-catalog";
import type { DecryptedItem, VaultSummary } from "./item-actions";

export const MASK = "•".repeat(12);
export const GONE_TITLE = "This item isn't here anymore";
export const GONE_TEXT = "It may have been moved or deleted on another device.";
export const TRASHED_NOTICE = "This item is in the Trash.";
export const ARCHIVED_NOTICE =
  "This item is archived. It's kept and synced, but hidden from your list, search, autofill and vault health.";

export function viewOnlyNotice(vaultName: string): string {
  return vaultName + " is shared with you to view. You can copy from it, but not change it.";
}

export function viewOnlyEditText(vaultName: string): string {
  return (
    vaultName +
    " is shared with you to view. Ask one of its managers if you need to change this item."
  );
}

export function passkeyText(rpId: string): string {
  return (
    "Sign in to " +
    (rpId === "" ? "this site" : rpId) +
    " with this passkey from the Obelin extension. It's end-to-end encrypted and syncs to all your devices; its private key never leaves Obelin."
  );
}

export type ItemAction =
  "restore" | "favorite" | "share" | "edit" | "archive" | "trash" | "convert";

export interface ViewContext {
  viewOnly: boolean;
  vaultName: string;
}

export function viewContext(item: DecryptedItem, vaults: readonly VaultSummary[]): ViewContext {
  const vault = vaults.find((entry) => entry.id === item.vaultId);
  return { viewOnly: vault?.role === "viewer", vaultName: vault?.name ?? "Vault" };
}

/** The actions offered, in the order they appear; none for a vault shared to view only. */
export function itemActionsFor(item: DecryptedItem, context: ViewContext): ItemAction[] {
  if (context.viewOnly) return [];
  if (item.trashed) return ["restore"];
  const actions: ItemAction[] = ["favorite"];
  if (item.overview.category !== "passkey") actions.push("share");
  actions.push("edit", "archive", "trash");
  if (item.overview.category === "password") actions.push("convert");
  return actions;
}

export function itemNotices(item: DecryptedItem, context: ViewContext): string[] {
  const notices: string[] = [];
  if (item.trashed) notices.push(TRASHED_NOTICE);
  else if (item.overview.archived === true) notices.push(ARCHIVED_NOTICE);
  if (context.viewOnly) notices.push(viewOnlyNotice(context.vaultName));
  return notices;
}

export function headerSubtitle(item: DecryptedItem, context: ViewContext): string {
  return categoryLabel(item.overview.category) + " · " + context.vaultName;
}

export interface ValueRow {
  /** stable key for the screen */
  id: string;
  label: string;
  value: string;
  kind: InputKind;
  mono: boolean;
  /** names the value in "Copy …" and "Reveal …" when the label does not */
  name?: string;
}

/** The category's fields that hold text, in order, then the custom fields. */
export function valueRows(item: DecryptedItem): ValueRow[] {
  const rows: ValueRow[] = [];
  for (const field of categoryFields(item.overview.category)) {
    const value = item.details.fields[field.key];
    if (typeof value !== "string" || value === "") continue;
    rows.push({
      id: "field:" + field.key,
      label: field.label,
      value,
      kind: field.kind,
      mono: field.mono,
    });
  }
  (item.details.custom ?? []).forEach((field, index) => {
    if (field.value === "") return;
    rows.push({
      id: `custom:${index}`,
      label: field.label.trim() === "" ? "Field" : field.label,
      value: field.value,
      kind: field.concealed ? "concealed" : "text",
      mono: false,
    });
  });
  return rows;
}

export { isConcealedKind, isMultilineKind };

export interface WebsiteRow {
  address: string;
  host: string;
  /** what "Open website" opens; null for addresses that are not web pages */
  openUrl: string | null;
}

const HAS_SCHEME = /^[a-z][a-z0-9+.-]*:(\/\/|(?!\d))/i;

/** The host people recognise: lower case, no leading "www." or trailing dot; an address without a scheme is read as https. */
export function websiteRow(address: string): WebsiteRow {
  const trimmed = address.trim();
  let url: URL | null;
  try {
    url = new URL(HAS_SCHEME.test(trimmed) ? trimmed : "https://" + trimmed);
  } catch {
    url = null;
  }
  if (url === null || url.hostname === "") return { address, host: address, openUrl: null };
  const host = url.hostname
    .toLowerCase()
    .replace(/^www\./, "")
    .replace(/\.$/, "");
  const web = url.protocol === "http:" || url.protocol === "https:";
  return { address, host, openUrl: web ? url.href : null };
}

export function websiteRows(item: DecryptedItem): WebsiteRow[] {
  return (item.overview.urls ?? []).filter((url) => url.trim() !== "").map(websiteRow);
}

export function historyTitle(count: number): string {
  return `Password history (${count})`;
}

export function lastEditedText(relative: string, pending: boolean): string {
  return "Last edited " + relative + (pending ? " · waiting to sync" : "");
}

/** A local date and time, as the password history labels its entries. */
export function localDateTime(iso: string): string {
  const then = Date.parse(iso);
  return Number.isNaN(then) ? iso : new Date(then).toLocaleString();
}
