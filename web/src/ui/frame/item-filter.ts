import { ITEM_KINDS, itemKind, type DecryptedItem, type VaultSummary } from "../vault/engine-api";

export interface Filters {
  /** "all" or a vault id. */
  vault: string;
  /** "all", "favorites" or a category. */
  category: string;
  query: string;
}

export const NO_FILTERS: Filters = { vault: "all", category: "all", query: "" };

/** Not in the Trash and not archived. */
export function isLive(item: DecryptedItem): boolean {
  return !item.trashed && item.overview.archived !== true;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

/** What the search looks in: title, addresses, tags, user name and e-mail. */
export function searchText(item: DecryptedItem): string {
  const { overview, details } = item;
  return [
    overview.title,
    ...(overview.urls ?? []),
    ...(overview.tags ?? []),
    text(details.fields.username),
    text(details.fields.email),
  ]
    .join(" ")
    .toLowerCase();
}

export function queryWords(query: string): string[] {
  return query
    .toLowerCase()
    .split(/\s+/)
    .filter((w) => w !== "");
}

/** Every word of the query occurs somewhere in the item's search text. */
export function matchesQuery(haystack: string, words: readonly string[]): boolean {
  return words.every((w) => haystack.includes(w));
}

export interface Section {
  title: string | null;
  items: DecryptedItem[];
}

/** The list: live items matching the filters; favourites first when nothing narrows it. */
export function listSections(
  items: readonly DecryptedItem[],
  filters: Filters,
  haystacks?: ReadonlyMap<string, string>,
): Section[] {
  const words = queryWords(filters.query);
  const shown = items.filter(
    (item) =>
      isLive(item) &&
      (filters.vault === "all" || item.vaultId === filters.vault) &&
      (filters.category === "all" ||
        (filters.category === "favorites"
          ? item.overview.favorite === true
          : item.overview.category === filters.category)) &&
      (words.length === 0 || matchesQuery(haystacks?.get(item.id) ?? searchText(item), words)),
  );
  if (filters.category !== "all" || words.length > 0) return [{ title: null, items: shown }];
  const favorites = shown.filter((i) => i.overview.favorite === true);
  const sections: Section[] = [];
  if (favorites.length > 0) sections.push({ title: "Favorites", items: favorites });
  sections.push({ title: "All items", items: shown });
  return sections;
}

/** Live items in list order beside their search texts: built once per listing or sort order. */
export interface SearchableItems {
  items: readonly DecryptedItem[];
  haystacks: readonly string[];
}

export function searchableItems(ordered: readonly DecryptedItem[]): SearchableItems {
  const items = ordered.filter(isLive);
  return { items, haystacks: items.map(searchText) };
}

/** One filtering of a listing, kept so that the next keystroke can narrow it. */
export interface Narrowing {
  source: SearchableItems;
  vault: string;
  category: string;
  words: readonly string[];
  /** Positions in `source` of the items shown. */
  shown: readonly number[];
  sections: Section[];
  /** The filtering before this one of the same listing: a deleted letter finds its result here. */
  previous: Narrowing | null;
}

/** How many earlier filterings a listing keeps. */
const KEPT_NARROWINGS = 32;

function sameFilters(n: Narrowing, source: SearchableItems, filters: Filters): boolean {
  return n.source === source && n.vault === filters.vault && n.category === filters.category;
}

/**
 * The same list as `listSections`, computed from the last result when that result is sure to
 * hold every match: same listing and filters, and each earlier word inside one of the new words
 * (a letter typed, a word added). Filters met again among the recent ones (a letter deleted,
 * the query cleared) give back that very result, so the list keeps its rows.
 */
export function narrow(
  source: SearchableItems,
  filters: Filters,
  last: Narrowing | null,
): Narrowing {
  const words = queryWords(filters.query);
  const sameList = last !== null && sameFilters(last, source, filters);
  let kept = 0;
  for (let n = last?.source === source ? last : null; n !== null; n = n.previous) {
    if (++kept > KEPT_NARROWINGS) break;
    if (
      sameFilters(n, source, filters) &&
      n.words.length === words.length &&
      n.words.every((w, i) => w === words[i])
    )
      // Met again further back: the result goes on top, and the filterings since stay kept.
      return n === last ? n : trimmed({ ...n, previous: last });
  }
  const within = sameList && last.words.every((w) => words.some((n) => n.includes(w)));
  const { items, haystacks } = source;
  const keep = (i: number) => {
    const item = items[i];
    if (item === undefined) return false;
    if (filters.vault !== "all" && item.vaultId !== filters.vault) return false;
    if (filters.category === "favorites") {
      if (item.overview.favorite !== true) return false;
    } else if (filters.category !== "all" && item.overview.category !== filters.category) {
      return false;
    }
    const haystack = haystacks[i] ?? "";
    for (const w of words) if (!haystack.includes(w)) return false;
    return true;
  };
  let shown: number[];
  if (within) {
    shown = last.shown.filter(keep);
  } else {
    shown = [];
    for (let i = 0; i < items.length; i++) if (keep(i)) shown.push(i);
  }
  const listed = shown.map((i) => items[i] as DecryptedItem);
  let sections: Section[];
  if (filters.category !== "all" || words.length > 0) sections = [{ title: null, items: listed }];
  else {
    const favorites = listed.filter((i) => i.overview.favorite === true);
    sections = favorites.length > 0 ? [{ title: "Favorites", items: favorites }] : [];
    sections.push({ title: "All items", items: listed });
  }
  return trimmed({
    source,
    vault: filters.vault,
    category: filters.category,
    words,
    shown,
    sections,
    previous: last?.source === source ? last : null,
  });
}

/** Older filterings fall off, so a long session does not keep every result it showed. */
function trimmed(top: Narrowing): Narrowing {
  let end = top.previous;
  for (let depth = 1; end !== null && depth < KEPT_NARROWINGS; depth++) end = end.previous;
  if (end !== null) end.previous = null;
  return top;
}

/** The categories, in catalogue order, that have at least one live item. */
export function liveCategories(
  items: readonly DecryptedItem[],
): { category: string; label: string; count: number }[] {
  const counts = new Map<string, number>();
  for (const item of items) {
    if (isLive(item))
      counts.set(item.overview.category, (counts.get(item.overview.category) ?? 0) + 1);
  }
  const known = ITEM_KINDS.filter((k) => counts.has(k.category)).map((k) => ({
    category: k.category,
    label: k.label,
    count: counts.get(k.category) ?? 0,
  }));
  const unknown = [...counts.keys()]
    .filter((c) => !ITEM_KINDS.some((k) => k.category === c))
    .map((c) => ({ category: c, label: itemKind(c).label, count: counts.get(c) ?? 0 }));
  return [...known, ...unknown];
}

/** Live items in all and in each vault, in one pass. */
export function liveCounts(items: readonly DecryptedItem[]): {
  all: number;
  byVault: Map<string, number>;
} {
  const byVault = new Map<string, number>();
  let all = 0;
  for (const item of items) {
    if (!isLive(item)) continue;
    all++;
    byVault.set(item.vaultId, (byVault.get(item.vaultId) ?? 0) + 1);
  }
  return { all, byVault };
}

/** The item's own second line: user name, e-mail, or the first website's host. */
export function subtitle(item: DecryptedItem): string {
  const own = text(item.overview.subtitle);
  if (own !== "") return own;
  const fields = item.details.fields;
  return (
    text(fields.username) ||
    text(fields.email) ||
    text(fields.cardholder) ||
    text(fields.ssid) ||
    text(item.overview.urls?.[0])
  );
}

/** The row's second line: subtitle and, when every vault is listed, the vault's name. */
export function secondLine(
  item: DecryptedItem,
  vaults: readonly VaultSummary[],
  allVaults: boolean,
): string {
  const parts = [subtitle(item)];
  if (allVaults) parts.push(vaults.find((v) => v.id === item.vaultId)?.name ?? "");
  const joined = parts.filter((p) => p !== "").join(" · ");
  return joined === "" ? itemKind(item.overview.category).label : joined;
}

/** A list's memory of its recent filterings, so that each keystroke can start from them. */
export class ListNarrower {
  private last: Narrowing | null = null;

  sections(source: SearchableItems, filters: Filters): Section[] {
    this.last = narrow(source, filters, this.last);
    return this.last.sections;
  }
}
