import type { ImportProgress, ImportSummary } from "../vault/engine-api";

const count = (n: number, one: string, many: string) =>
  `${n.toLocaleString("en-US")} ${n === 1 ? one : many}`;

export function progressText(progress: ImportProgress): string {
  return `${progress.done.toLocaleString("en-US")} of ${count(progress.total, "item", "items")}`;
}

export interface SummaryView {
  title: string;
  lines: string[];
  refused: string[];
}

/** What the end of an import says: what came in, what was there already, what was refused and why. */
export function summaryView(summary: ImportSummary): SummaryView {
  const lines = [`Imported ${count(summary.imported, "item", "items")}.`];
  if (summary.skipped > 0) {
    lines.push(`Skipped ${count(summary.skipped, "item", "items")} already in your vault.`);
  }
  if (summary.refused.length > 0) {
    lines.push(`Couldn't import ${count(summary.refused.length, "item", "items")}:`);
  }
  return {
    title: summary.cancelled ? "Import stopped" : "Import finished",
    lines: summary.cancelled
      ? [...lines, "Items imported before you stopped stay in your vault."]
      : lines,
    refused: summary.refused.map((entry) => `${entry.title || "Untitled"}: ${entry.reason}`),
  };
}

/** What kind of file the user picked, from its name and, for JSON, its first member. */
export type ImportKind = "onepux" | "backup" | "text";

export function importKind(name: string, text: string | null): ImportKind {
  if (name.toLowerCase().endsWith(".1pux")) return "onepux";
  if (text !== null && /^\s*\{/.test(text) && /"format"\s*:\s*"obelin-export"/.test(text)) {
    return "backup";
  }
  return "text";
}
