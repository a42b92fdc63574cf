import { randomUuid } from "../crypto/primitives";
import type { Stores, Decrypted } from "../core/capabilities";
import { sealItem, type ItemDocuments } from "../records/item-seal";
import type { ItemRow } from "../records/types";
import { type Cache, type OutboxEntry, removeEntry } from "../store/records";
import { dropOutboxEntry, mergeOutboxEntry, outboxEntryFor } from "./outbox";

/** What these operations use of the engine. */
export type StagingDeps = Stores & Decrypted;

/** Cache and outbox as read inside the exclusive section; staged changes edit them in place. */
export interface Staged {
  cache: Cache;
  outbox: OutboxEntry[];
}

export async function readStaged(engine: StagingDeps): Promise<Staged> {
  return { cache: await engine.loadCache(), outbox: await engine.loadOutbox() };
}

/**
 * Stores both; a local-only account keeps no outbox and nothing pending. `deferred` is for
 * sync outcomes: written at the end of the pass instead of once per item (see flushOutbox).
 */
export async function persist(
  engine: StagingDeps,
  staged: Staged,
  deferred = false,
): Promise<void> {
  const profile = await engine.loadProfile();
  if (profile?.serverUrl == null) {
    staged.outbox.length = 0;
    for (const row of Object.values(staged.cache.items)) row.pending = false;
  }
  if (deferred) {
    engine.local.setLater("cache", staged.cache);
    engine.local.setLater("outbox", staged.outbox);
    return;
  }
  await engine.local.setMany({ cache: staged.cache, outbox: staged.outbox });
}

export async function stageCreate(
  staged: Staged,
  vaultKey: CryptoKey,
  vaultId: string,
  documents: ItemDocuments,
  updatedAt: string,
  itemId: string = randomUuid(),
): Promise<ItemRow> {
  const sealed = await sealItem(vaultKey, vaultId, itemId, documents);
  const row: ItemRow = {
    id: itemId,
    vaultId,
    ...sealed,
    version: 0,
    seq: 0,
    deletedAt: null,
    updatedAt,
    pending: true,
  };
  staged.cache.items[itemId] = row;
  mergeOutboxEntry(staged.outbox, { kind: "create", itemId, vaultId, baseVersion: 0, ...sealed });
  return row;
}

export function stageUpdate(staged: Staged, row: ItemRow): void {
  mergeOutboxEntry(staged.outbox, {
    kind: "update",
    itemId: row.id,
    vaultId: row.vaultId,
    baseVersion: row.version,
    encOverview: row.encOverview,
    encDetails: row.encDetails,
  });
}

export function stageTrash(engine: StagingDeps, staged: Staged, itemId: string, now: string): void {
  const row = staged.cache.items[itemId];
  if (row === undefined) return;
  if (outboxEntryFor(staged.outbox, itemId)?.kind === "create") {
    // The server never saw it.
    dropOutboxEntry(staged.outbox, itemId);
    removeEntry(staged.cache.items, itemId);
    engine.decrypted.delete(itemId);
    return;
  }
  row.deletedAt = now;
  row.updatedAt = now;
  row.pending = true;
  mergeOutboxEntry(staged.outbox, {
    kind: "trash",
    itemId,
    vaultId: row.vaultId,
    baseVersion: row.version,
  });
}

export function stageRestore(staged: Staged, itemId: string, now: string): void {
  const row = staged.cache.items[itemId];
  if (row === undefined) return;
  row.deletedAt = null;
  row.pending = true;
  row.updatedAt = now;
  stageUpdate(staged, row);
}

/** Answers the purged ids, whose attachment files the caller drops. */
export function stagePurge(engine: StagingDeps, staged: Staged, ids: readonly string[]): string[] {
  const purged: string[] = [];
  for (const itemId of ids) {
    const row = staged.cache.items[itemId];
    if (row === undefined) continue;
    if (outboxEntryFor(staged.outbox, itemId)?.kind === "create")
      dropOutboxEntry(staged.outbox, itemId);
    else
      mergeOutboxEntry(staged.outbox, {
        kind: "purge",
        itemId,
        vaultId: row.vaultId,
        baseVersion: row.version,
      });
    removeEntry(staged.cache.items, itemId);
    engine.decrypted.delete(itemId);
    purged.push(itemId);
  }
  return purged;
}
