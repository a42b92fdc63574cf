import type {
  Stores,
  Exclusive,
  Announce,
  Clock,
  Decrypted,
  AttachmentFiles,
} from "../core/capabilities";
import type { SyncControl } from "../sync/sync-state";
import { LOCKED } from "../core/texts";
import { VaultKeyRing } from "../core/vault-keys";
import { sealItem, type ItemDocuments } from "../records/item-seal";
import type { DecryptedItem, Details, ItemRow, Overview } from "../records/types";
import type { UnlockedSession } from "../store/records";
import {
  persist,
  readStaged,
  stageCreate,
  stagePurge,
  stageRestore,
  stageTrash,
  stageUpdate,
  type Staged,
} from "../sync/staging";
import { byTitle, cachedRow, decryptRow } from "./decrypt-row";
import { assertWritable, vaultCryptoKey } from "./vault-access";

/** Reading items: the stores and the decrypted cache. */
export type ItemReadDeps = Stores & Decrypted;
export type ItemOpsDeps = Stores &
  Exclusive &
  Announce &
  Clock &
  Decrypted &
  AttachmentFiles &
  SavePreparation &
  SyncControl;

/** A draft after attachment preparation; `movedId` is the id an item moved to another vault takes. */
export interface PreparedDraft {
  draft: ItemDraft;
  movedId?: string;
}

/** Attachments prepare each save before it is staged; the attachments code fills it in. */
export interface SavePreparation {
  prepareSave(draft: ItemDraft): Promise<PreparedDraft>;
}

const HISTORY_LIMIT = 20;
const OFFER_EXPIRED = "This save offer expired; try again";

export interface ItemDraft {
  id?: string;
  vaultId: string;
  overview: Overview;
  details: Details;
}

// Opens the rows that `keep` accepts, taking unchanged ones from the decrypted cache.
async function openRows(
  engine: ItemReadDeps,
  keep: (row: ItemRow) => boolean,
  fromCache: (row: ItemRow) => DecryptedItem | null,
): Promise<DecryptedItem[]> {
  const session = await engine.requireSession();
  const cache = await engine.loadCache();
  const ring = new VaultKeyRing(session);
  const out: DecryptedItem[] = [];
  const misses: Promise<DecryptedItem | null>[] = [];
  for (const row of Object.values(cache.items)) {
    if (!keep(row)) continue;
    const hit = fromCache(row);
    if (hit !== null) out.push(hit);
    else misses.push(decryptRow(engine, row, ring));
  }
  for (const item of await Promise.all(misses)) if (item !== null) out.push(item);
  return out;
}

/** Every item that opens, in no particular order; rows decrypted before cost no wait. */
export function openAllItems(engine: ItemReadDeps): Promise<DecryptedItem[]> {
  return openRows(
    engine,
    () => true,
    (row) => cachedRow(engine, row),
  );
}

/**
 * Items not in the Trash, as the decrypted cache holds them (no copies: read-only for the
 * caller). The bridge searches these on every keystroke of Quick Access.
 */
export function openUntrashedItems(engine: ItemReadDeps): Promise<DecryptedItem[]> {
  return openRows(
    engine,
    (row) => row.deletedAt === null,
    (row) => {
      const cached = engine.decrypted.get(row.id);
      const unchanged =
        cached?.encOverview === row.encOverview &&
        cached.encDetails === row.encDetails &&
        cached.item.vaultId === row.vaultId;
      return unchanged ? cached.item : null;
    },
  );
}

/** Every item that opens, trashed ones included, by title ignoring case and accents. */
export async function listItems(engine: ItemReadDeps): Promise<DecryptedItem[]> {
  return (await openAllItems(engine)).sort(byTitle);
}

async function openStored(
  engine: ItemReadDeps,
  staged: Staged,
  session: UnlockedSession,
  id: string,
): Promise<DecryptedItem | null> {
  const row = staged.cache.items[id];
  return row === undefined ? null : decryptRow(engine, row, new VaultKeyRing(session));
}

function sameSession(a: UnlockedSession, b: UnlockedSession | undefined): boolean {
  return b !== undefined && a.symKey === b.symKey && a.unlockedAt === b.unlockedAt;
}

function withHistory(details: Details, stored: DecryptedItem | null, nowIso: string): Details {
  const old = stored?.details.fields.password;
  const next = details.fields.password;
  if (typeof old !== "string" || old === "" || old === next) return details;
  const history = [
    { value: old, changedAt: nowIso },
    ...(stored?.details.passwordHistory ?? []),
  ].slice(0, HISTORY_LIMIT);
  return { ...details, passwordHistory: history };
}

/** Creates or updates an item and answers it decrypted. */
export async function saveItem(
  engine: ItemOpsDeps,
  request: ItemDraft,
  expectedUpdatedAt?: string,
): Promise<DecryptedItem> {
  const began = await engine.requireSession();
  await assertWritable(engine, request.vaultId, request.id);
  // Attachments come first: a move re-seals them for the item's new id.
  const { draft, movedId } = await engine.prepareSave(request);
  const savedId = await engine
    .exclusive(async () => {
      const session = await engine.session.get("unlocked");
      if (session === undefined) throw new Error(LOCKED);
      const staged = await readStaged(engine);
      const existing = draft.id !== undefined ? staged.cache.items[draft.id] : undefined;
      if (expectedUpdatedAt !== undefined) {
        const stale =
          !sameSession(began, session) ||
          (draft.id !== undefined &&
            (existing?.deletedAt !== null || existing.updatedAt !== expectedUpdatedAt));
        if (stale) throw new Error(OFFER_EXPIRED);
      }
      const nowIso = new Date(engine.now()).toISOString();
      const stored =
        draft.id !== undefined ? await openStored(engine, staged, session, draft.id) : null;
      let details = draft.details;
      // Attachments ride along unless the draft says otherwise (their files are handled with attachments).
      if (!("attachments" in details) && stored?.details.attachments !== undefined)
        details = { ...details, attachments: stored.details.attachments };
      const title = draft.overview.title.trim();
      const documents: ItemDocuments = {
        overview: { ...draft.overview, title: title === "" ? "Untitled" : title },
        details: withHistory(details, stored, nowIso),
      };
      const key = await vaultCryptoKey(session, draft.vaultId);
      let id: string;
      if (existing !== undefined && existing.vaultId !== draft.vaultId) {
        id = (await stageCreate(staged, key, draft.vaultId, documents, nowIso, movedId)).id;
        stageTrash(engine, staged, existing.id, nowIso);
      } else if (existing !== undefined) {
        const sealed = await sealItem(key, existing.vaultId, existing.id, documents);
        Object.assign(existing, sealed, { deletedAt: null, pending: true, updatedAt: nowIso });
        stageUpdate(staged, existing);
        id = existing.id;
      } else {
        id = (await stageCreate(staged, key, draft.vaultId, documents, nowIso)).id;
      }
      await persist(engine, staged);
      return id;
    })
    .catch((e: unknown) => {
      // Files re-sealed for a move that didn't happen would wait for an item that never comes.
      if (movedId !== undefined) engine.dropAttachmentFiles([movedId]);
      throw e;
    });
  afterChange(engine);
  const session = await engine.requireSession();
  const row = (await engine.loadCache()).items[savedId];
  const item = row === undefined ? null : await decryptRow(engine, row, new VaultKeyRing(session));
  if (item === null) throw new Error("That item isn't available");
  return item;
}

export function afterChange(engine: ItemOpsDeps): void {
  engine.emit();
  void engine.sync();
}

async function stageFor(
  engine: ItemOpsDeps,
  itemId: string,
  change: (staged: Staged, now: string) => void,
): Promise<void> {
  await engine.requireSession();
  const cache = await engine.loadCache();
  const row = cache.items[itemId];
  await assertWritable(engine, row?.vaultId, itemId);
  await engine.exclusive(async () => {
    await engine.requireSession();
    const staged = await readStaged(engine);
    change(staged, new Date(engine.now()).toISOString());
    await persist(engine, staged);
  });
  afterChange(engine);
}

export function trashItem(engine: ItemOpsDeps, itemId: string): Promise<void> {
  return stageFor(engine, itemId, (staged, now) => {
    stageTrash(engine, staged, itemId, now);
  });
}

export function restoreItem(engine: ItemOpsDeps, itemId: string): Promise<void> {
  return stageFor(engine, itemId, (staged, now) => {
    stageRestore(staged, itemId, now);
  });
}

export function purgeItem(engine: ItemOpsDeps, itemId: string): Promise<void> {
  return stageFor(engine, itemId, (staged) => {
    engine.dropAttachmentFiles(stagePurge(engine, staged, [itemId]));
  });
}

/** Purges every trashed item outside viewer vaults; answers how many. */
export async function emptyTrash(engine: ItemOpsDeps): Promise<number> {
  await engine.requireSession();
  const count = await engine.exclusive(async () => {
    const staged = await readStaged(engine);
    const writable = new Set(
      staged.cache.vaults.filter((v) => v.role !== "viewer").map((v) => v.id),
    );
    const ids = Object.values(staged.cache.items)
      .filter((row) => row.deletedAt !== null && writable.has(row.vaultId))
      .map((row) => row.id);
    const purged = stagePurge(engine, staged, ids);
    await persist(engine, staged);
    engine.dropAttachmentFiles(purged);
    return purged.length;
  });
  afterChange(engine);
  return count;
}
