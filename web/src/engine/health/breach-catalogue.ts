/** Reading the public breach catalogue: only entries that name a real site and a date. */

export const UNEXPECTED_CATALOGUE = "Unexpected breach catalogue";

export interface Breach {
  name: string;
  title: string;
  /** lower case, without "www." and a trailing dot */
  domain: string;
  breachDate: string;
  addedDate: string;
  /** `addedDate` in milliseconds */
  added: number;
}

function text(value: unknown): string {
  return typeof value === "string" ? value : "";
}

function entry(raw: unknown): Breach | null {
  if (typeof raw !== "object" || raw === null) return null;
  const e = raw as Record<string, unknown>;
  if (e.IsFabricated === true || e.IsSpamList === true || e.IsRetired === true) return null;
  const domain = text(e.Domain)
    .trim()
    .toLowerCase()
    .replace(/^www\./, "")
    .replace(/\.$/, "");
  if (!domain.includes(".")) return null;
  const addedDate = text(e.AddedDate);
  const added = Date.parse(addedDate);
  if (addedDate === "" || Number.isNaN(added)) return null;
  return {
    name: text(e.Name),
    title: text(e.Title),
    domain,
    breachDate: text(e.BreachDate),
    addedDate,
    added,
  };
}

/** The kept entries; throws UNEXPECTED_CATALOGUE when the answer isn't a JSON list. */
export function parseCatalogue(answer: string): Breach[] {
  let parsed: unknown;
  try {
    parsed = JSON.parse(answer);
  } catch {
    throw new Error(UNEXPECTED_CATALOGUE);
  }
  if (!Array.isArray(parsed)) throw new Error(UNEXPECTED_CATALOGUE);
  return parsed.map(entry).filter((b) => b !== null);
}
