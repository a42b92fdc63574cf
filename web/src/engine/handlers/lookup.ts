import { LOCKED } from "../core/texts";
import { openUntrashedItems, type ItemReadDeps } from "../items/item-ops";
import type { DecryptedItem } from "../records/types";
import { appEntryName, isAppEntry, pageMatcher } from "./url-match";

/** What these operations use of the engine. */
export type LookupDeps = ItemReadDeps;

export interface AppPayload {
  name?: unknown;
  bundleId?: unknown;
  exe?: unknown;
}

export function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** Not trashed and not archived: the only items the native half ever sees. */
export async function liveItems(engine: LookupDeps): Promise<DecryptedItem[]> {
  if (
    (await engine.session.get("unlocked")) === undefined ||
    (await engine.loadProfile()) === undefined
  )
    throw new Error(LOCKED);
  return (await openUntrashedItems(engine)).filter((item) => item.overview.archived !== true);
}

export async function findLive(engine: LookupDeps, itemId: unknown): Promise<DecryptedItem> {
  const item = (await liveItems(engine)).find((i) => i.id === itemId);
  if (item === undefined) throw new Error("That item isn't available");
  return item;
}

export function webAddresses(item: DecryptedItem): string[] {
  return (item.overview.urls ?? []).filter((u) => !isAppEntry(u));
}

export function appEntries(item: DecryptedItem): string[] {
  return (item.overview.urls ?? []).filter(isAppEntry).map(appEntryName);
}

export function matchesPage(
  item: DecryptedItem,
  url: string | ((saved: string) => boolean),
): boolean {
  const matches = typeof url === "string" ? pageMatcher(url) : url;
  return (item.overview.urls ?? []).some(matches);
}

export function fieldText(item: DecryptedItem, key: string): string {
  return text(item.details.fields[key]);
}
