import type { Clock } from "../core/capabilities";
import { toHex, utf8 } from "../crypto/encoding";
import { digest } from "../crypto/primitives";
import type { DecryptedItem } from "../records/types";
import type { Finding } from "./health-types";
import { ANSWER_LIFETIME_MS, type HealthAccess, type RangeEntry } from "./health-state";
import { COULDNT_CHECK } from "./health-texts";
import { isLive, itemPassword } from "./item-facts";
import { fetchOutside } from "./outside-request";
import { countsIn } from "./range-answer";

export type ExposedDeps = HealthAccess & Clock;

export interface ExposedResult {
  hits: Finding[];
  /** distinct passwords checked */
  checked: number;
  /** distinct passwords whose range couldn't be fetched */
  failed: number;
}

const IN_FLIGHT = 6;

interface Asked {
  suffix: string;
  itemIds: string[];
}

async function sha1Hex(text: string): Promise<string> {
  return toHex(await digest("SHA-1", utf8(text))).toUpperCase();
}

/** Live items by password, then by the first 5 hex digits of the password's SHA-1. */
async function byPrefix(items: readonly DecryptedItem[]): Promise<Map<string, Asked[]>> {
  const byPassword = new Map<string, string[]>();
  for (const item of items) {
    const password = isLive(item) ? itemPassword(item) : null;
    if (password === null) continue;
    const ids = byPassword.get(password);
    if (ids === undefined) byPassword.set(password, [item.id]);
    else ids.push(item.id);
  }
  const prefixes = new Map<string, Asked[]>();
  const hashes = await Promise.all([...byPassword.keys()].map(sha1Hex));
  let i = 0;
  for (const itemIds of byPassword.values()) {
    const hash = hashes[i++] ?? "";
    const prefix = hash.slice(0, 5);
    const asked = { suffix: hash.slice(5), itemIds };
    const list = prefixes.get(prefix);
    if (list === undefined) prefixes.set(prefix, [asked]);
    else list.push(asked);
  }
  return prefixes;
}

/**
 * The counts for `asked` under `prefix`: from the day's answers when each suffix was asked
 * before, else fetched. Only the prefix leaves the device. What is kept is the counts of
 * the suffixes asked, not the whole answer: a vault's worth of full answers is hundreds of
 * megabytes.
 */
async function rangeCounts(
  engine: ExposedDeps,
  prefix: string,
  asked: readonly Asked[],
): Promise<Map<string, number>> {
  const { health } = engine;
  const now = engine.now();
  const known = health.ranges.get(prefix);
  const fresh = known !== undefined && now - known.at < ANSWER_LIFETIME_MS ? known : undefined;
  if (fresh !== undefined && asked.every((a) => fresh.counts.has(a.suffix))) return fresh.counts;
  if (health.rangeOrigin === null) throw new Error(COULDNT_CHECK);
  const answer = await fetchOutside(health.fetch, `${health.rangeOrigin}/range/${prefix}`, {
    "Add-Padding": "true",
  });
  const wanted = new Set(asked.map((a) => a.suffix));
  for (const suffix of fresh?.counts.keys() ?? []) wanted.add(suffix);
  const entry: RangeEntry = { at: engine.now(), counts: countsIn(answer, wanted) };
  health.ranges.set(prefix, entry);
  return entry.counts;
}

function seenText(count: number): string {
  return `Seen ${count.toLocaleString()} time${count === 1 ? "" : "s"} in data breaches`;
}

/**
 * Looks up each distinct password of the live items in the breached-password range service
 * (k-anonymity: the service sees 5 hex digits of a hash), at most 6 requests at a time.
 * Throws COULDNT_CHECK when there were passwords and none could be checked.
 */
export async function checkExposed(
  engine: ExposedDeps,
  items: readonly DecryptedItem[],
): Promise<ExposedResult> {
  const prefixes = [...(await byPrefix(items)).entries()];
  const hits: Finding[] = [];
  let checked = 0;
  let failed = 0;
  let next = 0;
  const worker = async () => {
    while (next < prefixes.length) {
      const [prefix, asked] = prefixes[next++] ?? ["", []];
      let counts: Map<string, number>;
      try {
        counts = await rangeCounts(engine, prefix, asked);
      } catch {
        failed += asked.length;
        continue;
      }
      checked += asked.length;
      for (const a of asked) {
        const count = counts.get(a.suffix) ?? 0;
        if (count > 0)
          for (const itemId of a.itemIds)
            hits.push({ kind: "exposed", itemId, detail: seenText(count) });
      }
    }
  };
  await Promise.all(Array.from({ length: Math.min(IN_FLIGHT, prefixes.length) }, worker));
  if (checked === 0 && failed > 0) throw new Error(COULDNT_CHECK);
  return { hits, checked, failed };
}
