/**
 * Values kept as one small head record plus one record per member, so that changing one
 * item rewrites that item's record rather than the whole vault's text. The head says it is
 * a head (`rows`); a value stored whole by an earlier build has no such member.
 */
export interface RowLayout {
  /** The head (without the marker) and the members by row id; rows are the live objects. */
  split(value: unknown): { head: Record<string, unknown>; rows: Record<string, unknown> };
  /** Rebuilds the value from its head and rows (read from storage, never shared). */
  join(head: Record<string, unknown>, rows: Record<string, unknown>): unknown;
}

export const HEAD_MARKER = "rows";

const isRecord = (value: unknown): value is Record<string, unknown> =>
  typeof value === "object" && value !== null && !Array.isArray(value);

export function isHead(value: unknown): value is Record<string, unknown> {
  return isRecord(value) && value[HEAD_MARKER] === 1;
}

/** `cache`: the cursor and vaults in the head, each item row on its own. */
export const CACHE_LAYOUT: RowLayout = {
  split(value) {
    const { items, ...head } = isRecord(value) ? value : {};
    // The items map itself: a save looks at each row once and copies nothing.
    return { head, rows: isRecord(items) ? items : {} };
  },
  join(head, rows) {
    return { ...head, items: rows };
  },
};

/** `outbox`: one entry per item, in the order the head lists. */
export const OUTBOX_LAYOUT: RowLayout = {
  split(value) {
    const rows: Record<string, unknown> = {};
    const order: string[] = [];
    for (const [index, entry] of (Array.isArray(value) ? (value as unknown[]) : []).entries()) {
      const itemId = isRecord(entry) && typeof entry.itemId === "string" ? entry.itemId : "";
      // One entry per item is the rule; a second one still keeps a record of its own.
      const id = Object.hasOwn(rows, itemId) ? `${itemId}#${String(index)}` : itemId;
      rows[id] = entry;
      order.push(id);
    }
    return { head: { order }, rows };
  },
  join(head, rows) {
    const order = Array.isArray(head.order) ? (head.order as unknown[]) : [];
    return order.flatMap((id) =>
      typeof id === "string" && Object.hasOwn(rows, id) ? [rows[id]] : [],
    );
  },
};

/** A copy that later in-place changes of the row don't reach. */
export function copyRow(row: unknown): unknown {
  if (!isRecord(row)) return structuredClone(row);
  const copy = { ...row };
  for (const key in copy) {
    const value = copy[key];
    if (typeof value === "object" && value !== null) copy[key] = structuredClone(value);
  }
  return copy;
}

/** Whether a row would store the same JSON as the copy; rows are flat, so this is cheap. */
export function sameRow(row: unknown, copy: unknown): boolean {
  if (!isRecord(row) || !isRecord(copy)) return JSON.stringify(row) === JSON.stringify(copy);
  for (const key in row) {
    const a = row[key];
    const b = copy[key];
    if (a === b) continue;
    if (typeof a !== "object" || a === null || typeof b !== "object" || b === null) return false;
    if (JSON.stringify(a) !== JSON.stringify(b)) return false;
  }
  for (const key in copy) if (!(key in row) && copy[key] !== undefined) return false;
  return true;
}
