import { passwordStrength } from "../generators/password-strength";
import type { DecryptedItem } from "../records/types";
import {
  ISSUE_KINDS,
  type Finding,
  type HealthResult,
  type Issue,
  type IssueKind,
} from "./health-types";
import { domainsOf, isLive, itemPassword, webHosts } from "./item-facts";
import { ONE_TIME_CODE_SITES } from "./one-time-code-sites";

function plural(n: number, word: string): string {
  return `${n} ${word}${n === 1 ? "" : "s"}`;
}

function hasOneTimeCode(item: DecryptedItem): boolean {
  const totp = item.details.fields.totp;
  const secret = item.details.totpSecret;
  return (
    (typeof totp === "string" && totp.trim() !== "") ||
    (typeof secret === "string" && secret !== "")
  );
}

/** The first listed site among the login's hosts and their parent domains, or null. */
function codeSite(item: DecryptedItem): string | null {
  if (item.overview.category !== "login" || hasOneTimeCode(item)) return null;
  for (const host of webHosts(item)) {
    const site = domainsOf(host).find((d) => ONE_TIME_CODE_SITES.has(d));
    if (site !== undefined) return site;
  }
  return null;
}

function isHttpAddress(entry: unknown): boolean {
  return typeof entry === "string" && entry.slice(0, 7).toLowerCase() === "http://";
}

/** Items with an issue of another kind weigh 1; those with only "twofa" issues weigh a fifth. */
function score(issues: readonly Issue[], live: number): number {
  if (live === 0) return 100;
  const kinds = new Map<string, boolean>();
  for (const issue of issues) {
    kinds.set(issue.itemId, (kinds.get(issue.itemId) ?? false) || issue.kind !== "twofa");
  }
  let fifths = 0;
  for (const heavy of kinds.values()) fifths += heavy ? 5 : 1;
  // In fifths of an item, so five light items cost exactly one.
  return Math.round(100 - (20 * fifths) / live);
}

/**
 * Scores the vault: weak, reused, http and one-time-code issues found here, and the
 * `findings` of the network checks for items that are still live.
 */
export function vaultHealth(
  items: readonly DecryptedItem[],
  findings: readonly Finding[] = [],
): HealthResult {
  const live = items.filter(isLive);
  const byKind = new Map<IssueKind, Issue[]>(ISSUE_KINDS.map((k) => [k, []]));
  const add = (kind: IssueKind, item: DecryptedItem, detail: string) => {
    byKind.get(kind)?.push({ kind, itemId: item.id, title: item.overview.title, detail });
  };

  const sharing = new Map<string, DecryptedItem[]>();
  const strength = new Map<string, ReturnType<typeof passwordStrength>>();
  for (const item of live) {
    const password = itemPassword(item);
    if (password === null) continue;
    let s = strength.get(password);
    if (s === undefined) {
      s = passwordStrength(password);
      strength.set(password, s);
    }
    if (s.score <= 1) add("weak", item, s.label + " password");
    const group = sharing.get(password);
    if (group === undefined) sharing.set(password, [item]);
    else group.push(item);
  }
  for (const group of sharing.values()) {
    if (group.length < 2) continue;
    for (const item of group)
      add("reused", item, "Same password as " + plural(group.length - 1, "other item"));
  }
  for (const item of live) {
    if ((item.overview.urls ?? []).some(isHttpAddress))
      add("insecure-url", item, "Saved site uses http://");
  }

  const found = new Map<string, Finding[]>();
  for (const finding of findings) {
    const list = found.get(finding.itemId);
    if (list === undefined) found.set(finding.itemId, [finding]);
    else list.push(finding);
  }
  for (const item of live) {
    for (const finding of found.get(item.id) ?? []) add(finding.kind, item, finding.detail);
  }

  for (const item of live) {
    const site = codeSite(item);
    if (site !== null) add("twofa", item, site + " supports one-time codes");
  }

  const issues = ISSUE_KINDS.flatMap((k) => byKind.get(k) ?? []);
  const counts = Object.fromEntries(
    ISSUE_KINDS.map((k) => [k, byKind.get(k)?.length ?? 0]),
  ) as Record<IssueKind, number>;
  return { score: score(issues, live.length), issues, counts, checked: live.length };
}
