import type { OutboxEntry } from "../store/records";

export type NewOutboxEntry = Omit<OutboxEntry, "rev">;

/** At most one entry per item: a later change folds into the earlier one and raises its `rev`. */
export function mergeOutboxEntry(outbox: OutboxEntry[], entry: NewOutboxEntry): void {
  const index = outbox.findIndex((existing) => existing.itemId === entry.itemId);
  const existing = outbox[index];
  if (existing === undefined) {
    outbox.push({ ...entry, rev: 0 });
    return;
  }
  const rev = existing.rev + 1;
  if (existing.kind === "create" && entry.kind !== "trash") {
    const merged: OutboxEntry = { ...existing, rev };
    if (entry.encOverview !== undefined) merged.encOverview = entry.encOverview;
    if (entry.encDetails !== undefined) merged.encDetails = entry.encDetails;
    outbox[index] = merged;
  } else if (existing.kind === "create") {
    outbox[index] = { ...entry, rev };
  } else {
    outbox[index] = { ...entry, baseVersion: existing.baseVersion, rev };
  }
}

export function outboxEntryFor(
  outbox: readonly OutboxEntry[],
  itemId: string,
): OutboxEntry | undefined {
  return outbox.find((entry) => entry.itemId === itemId);
}

export function dropOutboxEntry(outbox: OutboxEntry[], itemId: string): void {
  const index = outbox.findIndex((entry) => entry.itemId === itemId);
  if (index >= 0) outbox.splice(index, 1);
}
