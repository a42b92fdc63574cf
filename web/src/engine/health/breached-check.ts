import type { Clock } from "../core/capabilities";
import type { DecryptedItem } from "../records/types";
import { parseCatalogue, type Breach } from "./breach-catalogue";
import type { Finding } from "./health-types";
import { ANSWER_LIFETIME_MS, type HealthAccess } from "./health-state";
import { COULDNT_CHECK } from "./health-texts";
import { domainsOf, isLive, itemPassword, webHosts } from "./item-facts";
import { fetchOutside } from "./outside-request";

export type BreachedDeps = HealthAccess & Clock;

export interface BreachedResult {
  hits: Finding[];
  /** live items with a password and a web address */
  checked: number;
}

/** The day's catalogue, fetched when older; throws a user-facing text when it can't be had. */
async function catalogue(engine: BreachedDeps): Promise<Breach[]> {
  const { health } = engine;
  const known = health.catalogue;
  if (known !== null && engine.now() - known.at < ANSWER_LIFETIME_MS) return known.breaches;
  if (health.catalogueOrigin === null) throw new Error(COULDNT_CHECK);
  let answer: string;
  try {
    answer = await fetchOutside(health.fetch, `${health.catalogueOrigin}/api/v3/breaches`, {
      accept: "application/json",
    });
  } catch {
    throw new Error(COULDNT_CHECK);
  }
  const breaches = parseCatalogue(answer);
  health.catalogue = { at: engine.now(), breaches };
  return breaches;
}

/** When the item's password was set: its newest history entry's date, else its last save; NaN when unknown. */
function passwordDate(item: DecryptedItem): number {
  const newest = item.details.passwordHistory?.[0]?.changedAt;
  const changed = typeof newest === "string" ? Date.parse(newest) : NaN;
  return Number.isNaN(changed) ? Date.parse(item.updatedAt) : changed;
}

const mediumUtc = new Intl.DateTimeFormat(undefined, { dateStyle: "medium", timeZone: "UTC" });

/**
 * Flags live logins whose site (or a parent domain of it) reported a breach after the
 * password was last set; the latest such breach is named.
 */
export async function checkBreached(
  engine: BreachedDeps,
  items: readonly DecryptedItem[],
): Promise<BreachedResult> {
  const byDomain = new Map<string, Breach[]>();
  for (const breach of await catalogue(engine)) {
    const list = byDomain.get(breach.domain);
    if (list === undefined) byDomain.set(breach.domain, [breach]);
    else list.push(breach);
  }
  const hits: Finding[] = [];
  let checked = 0;
  for (const item of items) {
    if (!isLive(item) || itemPassword(item) === null) continue;
    const hosts = webHosts(item);
    if (hosts.length === 0) continue;
    checked++;
    const setAt = passwordDate(item);
    let latest: Breach | null = null;
    for (const domain of new Set(hosts.flatMap(domainsOf))) {
      for (const breach of byDomain.get(domain) ?? []) {
        const after = Number.isNaN(setAt) || breach.added > setAt;
        if (after && (latest === null || breach.added > latest.added)) latest = breach;
      }
    }
    if (latest !== null) {
      hits.push({
        kind: "breached",
        itemId: item.id,
        detail:
          "Change this password: the site reported a breach on " + mediumUtc.format(latest.added),
      });
    }
  }
  return { hits, checked };
}
