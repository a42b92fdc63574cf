import type { DecryptedItem } from "../records/types";
import { appEntries, fieldText, liveItems, webAddresses, type LookupDeps } from "./lookup";
import { displayHost, pageMatcher } from "./url-match";

const MAX_CANDIDATES = 30;
const collator = new Intl.Collator();

/** The target of a sign-in request, as the approval dialog holds it. */
export type CandidateTarget =
  { kind: "site"; url: string } | { kind: "app"; bundleId?: string; exe?: string };

export interface SignInCandidate {
  id: string;
  title: string;
  where: string;
  /** Saved for the target: only these can be chosen. */
  matched: boolean;
  hasTotp: boolean;
}

function fillable(item: DecryptedItem): boolean {
  return ["username", "password", "totp"].some((key) => fieldText(item, key) !== "");
}

function matcher(target: CandidateTarget): (item: DecryptedItem) => boolean {
  if (target.kind === "site") {
    const matches = pageMatcher(target.url);
    return (item) => webAddresses(item).some(matches);
  }
  const key = (target.bundleId ?? target.exe ?? "").trim().toLowerCase();
  return (item) => key !== "" && appEntries(item).includes(key);
}

function where(item: DecryptedItem): string {
  const [web] = webAddresses(item);
  if (web !== undefined) return displayHost(web) ?? web;
  return (item.overview.urls ?? []).find((u) => u.toLowerCase().startsWith("app:")) ?? "";
}

/** The logins the user may pick for an agent's sign-in request, saved ones for the target first. */
export async function signInCandidates(
  engine: LookupDeps,
  target: CandidateTarget,
  keywords: readonly string[],
  search: string,
): Promise<SignInCandidate[]> {
  const query = search.trim().toLowerCase();
  const words = keywords.map((k) => k.trim().toLowerCase()).filter((k) => k.length >= 2);
  const isMatched = matcher(target);
  const out: SignInCandidate[] = [];
  for (const item of await liveItems(engine)) {
    if (!fillable(item)) continue;
    const matched = isMatched(item);
    const places = [item.overview.title, ...(item.overview.urls ?? [])].join(" ").toLowerCase();
    const shown =
      query !== ""
        ? `${places} ${fieldText(item, "username").toLowerCase()}`.includes(query)
        : matched || words.some((w) => places.includes(w));
    if (!shown) continue;
    out.push({
      id: item.id,
      title: item.overview.title,
      where: where(item),
      matched,
      hasTotp: fieldText(item, "totp") !== "",
    });
  }
  out.sort((a, b) => Number(b.matched) - Number(a.matched) || collator.compare(a.title, b.title));
  return out.slice(0, MAX_CANDIDATES);
}
