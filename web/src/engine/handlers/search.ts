import type { DecryptedItem } from "../records/types";
import { identityFieldValue, IDENTITY_KEYS } from "./identity-fields";
import {
  appEntries,
  fieldText,
  liveItems,
  matchesPage,
  text,
  webAddresses,
  type AppPayload,
  type LookupDeps,
} from "./lookup";
import { displayHost, pageMatcher } from "./url-match";

/** What these operations use of the engine. */
export type SearchDeps = LookupDeps;

const MAX_RESULTS = 50;
const collator = new Intl.Collator();

export interface SearchHit {
  id: string;
  title: string;
  category: string;
  host: string | null;
  hasPassword: boolean;
  hasTotp: boolean;
  matched: boolean;
  username?: string;
  fields?: string[];
}

function appNames(app: unknown): string[] {
  if (typeof app !== "object" || app === null) return [];
  const { bundleId, exe, name } = app as AppPayload;
  return [bundleId, exe, name].map((v) => text(v).trim().toLowerCase()).filter((v) => v !== "");
}

function displayUsername(item: DecryptedItem): string {
  if (item.overview.category !== "identity") return fieldText(item, "username");
  const full = identityFieldValue(item, "fullName");
  return full !== "" ? full : fieldText(item, "email").trim();
}

const haystacks = new WeakMap<object, string>();

/** The searchable text, kept per decrypted document so repeated searches don't rebuild it. */
function haystack(item: DecryptedItem, includeUsername: boolean): string {
  const wide = includeUsername && item.overview.category === "identity";
  const owner = wide ? item.details : item.overview;
  const known = haystacks.get(owner);
  if (known !== undefined) return known;
  const built = buildHaystack(item, wide);
  haystacks.set(owner, built);
  return built;
}

function buildHaystack(item: DecryptedItem, includeIdentity: boolean): string {
  const parts = [item.overview.title, ...(item.overview.urls ?? []), fieldText(item, "username")];
  if (includeIdentity) {
    for (const key of ["firstName", "lastName", "email", "company"])
      parts.push(fieldText(item, key));
  }
  return parts.join(" ").toLowerCase();
}

/** Quick Access's search: matches for the page or app first, then by title; at most 50. */
export async function searchHandler(engine: SearchDeps, payload: unknown): Promise<SearchHit[]> {
  const p = (typeof payload === "object" && payload !== null ? payload : {}) as Record<
    string,
    unknown
  >;
  const items = await liveItems(engine);
  const query = text(p.query).trim().toLowerCase();
  const url = text(p.url);
  const names = p.app !== undefined && p.app !== null ? appNames(p.app) : [];
  const includeUsername = p.includeUsername === true;
  const onPage = url === "" ? null : pageMatcher(url);
  const kept: { item: DecryptedItem; matched: boolean }[] = [];
  for (const item of items) {
    const matched =
      (onPage !== null && matchesPage(item, onPage)) ||
      (names.length > 0 && appEntries(item).some((entry) => names.includes(entry)));
    if (query !== "" ? haystack(item, includeUsername).includes(query) : matched)
      kept.push({ item, matched });
  }
  kept.sort((a, b) =>
    a.matched === b.matched
      ? collator.compare(a.item.overview.title, b.item.overview.title)
      : a.matched
        ? -1
        : 1,
  );
  // Only the results sent back are worth describing.
  return kept
    .slice(0, MAX_RESULTS)
    .map(({ item, matched }) => describe(item, matched, includeUsername));
}

function describe(item: DecryptedItem, matched: boolean, includeUsername: boolean): SearchHit {
  const first = webAddresses(item)[0];
  const hit: SearchHit = {
    id: item.id,
    title: item.overview.title,
    category: item.overview.category,
    host: first === undefined ? null : displayHost(first),
    hasPassword: fieldText(item, "password") !== "",
    hasTotp: fieldText(item, "totp") !== "",
    matched,
  };
  if (includeUsername) {
    hit.username = displayUsername(item);
    if (item.overview.category === "identity")
      hit.fields = IDENTITY_KEYS.filter((key) => identityFieldValue(item, key) !== "");
  }
  return hit;
}
