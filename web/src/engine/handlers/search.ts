import type { Engine } from "../core/engine";
import type { DecryptedItem } from "../records/types";
import { identityFieldValue, IDENTITY_KEYS } from "./identity-fields";
import { appEntries, fieldText, liveItems, matchesPage, text, webAddresses, type AppPayload } from "./lookup";
import { displayHost } from "./url-match";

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

function haystack(item: DecryptedItem, includeUsername: boolean): string {
  const parts = [item.overview.title, ...(item.overview.urls ?? []), fieldText(item, "username")];
  if (includeUsername && item.overview.category === "identity") {
    for (const key of ["firstName", "lastName", "email", "company"]) parts.push(fieldText(item, key));
  }
  return parts.join(" ").toLowerCase();
}

/** Quick Access's search: matches for the page or app first, then by title; at most 50. */
export async function searchHandler(engine: Engine, payload: unknown): Promise<SearchHit[]> {
  const p = (typeof payload === "object" && payload !== null ? payload : {}) as Record<string, unknown>;
  const items = await liveItems(engine);
  const query = text(p.query).trim().toLowerCase();
  const url = text(p.url);
  const names = p.app !== undefined && p.app !== null ? appNames(p.app) : [];
  const includeUsername = p.includeUsername === true;
  const hits: SearchHit[] = [];
  for (const item of items) {
    const matched = (url !== "" && matchesPage(item, url)) || appEntries(item).some((entry) => names.includes(entry));
    const keep = query !== "" ? haystack(item, includeUsername).includes(query) : matched;
    if (!keep) continue;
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
      if (item.overview.category === "identity") hit.fields = IDENTITY_KEYS.filter((key) => identityFieldValue(item, key) !== "");
    }
    hits.push(hit);
  }
  hits.sort((a, b) => (a.matched === b.matched ? collator.compare(a.title, b.title) : a.matched ? -1 : 1));
  return hits.slice(0, MAX_RESULTS);
}
