import { passwordStrength, type StrengthResult } from "../generators/password-strength";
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

/** What one distinct password costs: its strength, worked out once, and the items using it. */
interface PasswordUse {
  strength: StrengthResult;
  /** places in the live items */
  users: number[];
}

// An item's weight in fifths, so five light items cost exactly one.
const HEAVY = 5;
const LIGHT = 1;

/**
 * Scores the vault: weak, reused, http and one-time-code issues found here, and the
 * `findings` of the network checks for items that are still live.
 */
export function vaultHealth(
  items: readonly DecryptedItem[],
  findings: readonly Finding[] = [],
): HealthResult {
  const live = items.filter(isLive);
  const byKind = Object.fromEntries(ISSUE_KINDS.map((k) => [k, []])) as unknown as Record<
    IssueKind,
    Issue[]
  >;
  // Items with an issue of another kind weigh 1; those with only "twofa" issues weigh a fifth.
  const weights = new Uint8Array(live.length);
  const add = (kind: IssueKind, at: number, detail: string) => {
    const item = live[at];
    if (item === undefined) return;
    byKind[kind].push({ kind, itemId: item.id, title: item.overview.title, detail });
    weights[at] = kind !== "twofa" ? HEAVY : Math.max(weights[at] ?? 0, LIGHT);
  };

  const found = new Map<string, Finding[]>();
  for (const finding of findings) {
    const list = found.get(finding.itemId);
    if (list === undefined) found.set(finding.itemId, [finding]);
    else list.push(finding);
  }

  const uses = new Map<string, PasswordUse>();
  live.forEach((item, at) => {
    const password = itemPassword(item);
    if (password !== null) {
      let use = uses.get(password);
      if (use === undefined) {
        use = { strength: passwordStrength(password), users: [] };
        uses.set(password, use);
      }
      use.users.push(at);
      if (use.strength.score <= 1) add("weak", at, use.strength.label + " password");
    }
    if ((item.overview.urls ?? []).some(isHttpAddress))
      add("insecure-url", at, "Saved site uses http://");
    if (found.size > 0)
      for (const finding of found.get(item.id) ?? []) add(finding.kind, at, finding.detail);
    const site = codeSite(item);
    if (site !== null) add("twofa", at, site + " supports one-time codes");
  });
  for (const { users } of uses.values()) {
    if (users.length < 2) continue;
    const detail = "Same password as " + plural(users.length - 1, "other item");
    for (const at of users) add("reused", at, detail);
  }

  const issues = ISSUE_KINDS.flatMap((k) => byKind[k]);
  const counts = Object.fromEntries(ISSUE_KINDS.map((k) => [k, byKind[k].length])) as Record<
    IssueKind,
    number
  >;
  let fifths = 0;
  for (const weight of weights) fifths += weight;
  const score = live.length === 0 ? 100 : Math.round(100 - (20 * fifths) / live.length);
  return { score, issues, counts, checked: live.length };
}
