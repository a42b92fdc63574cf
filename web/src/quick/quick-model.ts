// The Quick Access view's rules that need no screen: sorting and grouping the
// hits, the target label, identity fields and what each key does.

import type { SearchHit } from "../engine/handlers/search";
import type { AppObject } from "../native/commands";

/** A hit exactly as the vault window's `search` handler answers it. */
export type QuickHit = SearchHit;

export type QuickStatus = "loading" | "unlocked" | "locked" | "no-account" | "unavailable";

export const IDENTITY_FIELDS: readonly (readonly [string, string])[] = [
  ["fullName", "Name"],
  ["firstName", "First name"],
  ["lastName", "Last name"],
  ["email", "Email"],
  ["phone", "Phone"],
  ["address", "Street"],
  ["city", "City"],
  ["state", "State"],
  ["postalCode", "Postal code"],
  ["country", "Country"],
  ["company", "Company"],
  ["jobTitle", "Job title"],
  ["birthDate", "Birthday"],
];

export function isIdentity(hit: QuickHit): boolean {
  return hit.category === "identity";
}

/** The identity's fields that have a value, as [key, label], in the fixed order. */
export function identityFieldList(hit: QuickHit): [string, string][] {
  const present = new Set(hit.fields ?? []);
  return IDENTITY_FIELDS.filter(([key]) => present.has(key)).map(([k, l]) => [k, l]);
}

/** The field Enter types (or Ctrl+C copies) for an identity; null when it has none. */
export function defaultIdentityField(hit: QuickHit, purpose: "type" | "copy"): string | null {
  const fields = identityFieldList(hit).map(([key]) => key);
  const preferred =
    purpose === "type" ? ["fullName", "email", "phone"] : ["email", "phone", "fullName"];
  return preferred.find((key) => fields.includes(key)) ?? fields[0] ?? null;
}

export function targetLabel(app: AppObject): string {
  const title = app.title?.trim() ?? "";
  return title !== "" && title !== app.name ? `${app.name} — ${app.title ?? ""}` : app.name;
}

const WORD_SPLIT = /[\s\-_.@/]+/;
const collator = new Intl.Collator(undefined, { sensitivity: "base" });

function titleRank(title: string, q: string): number {
  if (q === "") return 2;
  const lower = title.toLowerCase();
  if (lower.startsWith(q)) return 0;
  return lower.split(WORD_SPLIT).some((word) => word.startsWith(q)) ? 1 : 2;
}

export function sortHits(hits: readonly QuickHit[], query: string): QuickHit[] {
  const q = query.trim().toLowerCase();
  return [...hits].sort(
    (a, b) =>
      Number(b.matched) - Number(a.matched) ||
      titleRank(a.title, q) - titleRank(b.title, q) ||
      collator.compare(a.title, b.title),
  );
}

export interface HitGroup {
  title: string;
  hits: QuickHit[];
  /** Index of the group's first hit in the flattened list. */
  start: number;
}

export function groupHits(
  hits: readonly QuickHit[],
  app: AppObject | null,
  query: string,
): HitGroup[] {
  const matched = hits.filter((h) => h.matched);
  const others = hits.filter((h) => !h.matched);
  const hasQuery = query !== "";
  const otherTitle = !hasQuery ? "Items" : matched.length > 0 ? "Other results" : "Results";
  const groups: HitGroup[] = [];
  if (matched.length > 0) {
    groups.push({
      title: app?.name ? `Saved for ${app.name}` : "Suggested",
      hits: matched,
      start: 0,
    });
  }
  if (others.length > 0) groups.push({ title: otherTitle, hits: others, start: matched.length });
  return groups;
}

export type KeyAction =
  | { kind: "select"; index: number }
  | { kind: "fill"; submit: boolean }
  | { kind: "hide" }
  | { kind: "copyPassword" }
  | { kind: "none" };

export interface KeyInput {
  key: string;
  ctrlKey: boolean;
  altKey: boolean;
  shiftKey: boolean;
  metaKey: boolean;
  isComposing: boolean;
  /** Text is selected in the search field. */
  hasSelection: boolean;
}

/** What a key in the search field does, given the selection and the number of hits. */
export function keyAction(input: KeyInput, selected: number, count: number): KeyAction {
  if (input.isComposing) return { kind: "none" };
  const anyModifier = input.ctrlKey || input.altKey || input.shiftKey || input.metaKey;
  switch (input.key) {
    case "ArrowDown":
      if (anyModifier) return { kind: "none" };
      return { kind: "select", index: count === 0 ? 0 : (selected + 1) % count };
    case "ArrowUp":
      if (anyModifier) return { kind: "none" };
      return { kind: "select", index: count === 0 ? 0 : (selected - 1 + count) % count };
    case "Enter":
      if (input.ctrlKey || input.altKey || input.metaKey || count === 0) return { kind: "none" };
      return { kind: "fill", submit: input.shiftKey };
    case "Escape":
      return { kind: "hide" };
    case "c":
    case "C":
      if (
        input.ctrlKey &&
        !input.altKey &&
        !input.shiftKey &&
        !input.metaKey &&
        !input.hasSelection
      ) {
        return { kind: "copyPassword" };
      }
      return { kind: "none" };
    default:
      return { kind: "none" };
  }
}

/** The hint under "Nothing saved for …": the name an "app:" entry would need. */
export function appEntryName(app: AppObject): string {
  return app.bundleId ?? app.exe ?? app.name;
}
