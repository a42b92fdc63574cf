/**
 * Connects attachments, imports and backups to the current Engine: its hooks, and thin
 * adapters from the narrow interfaces those modules declare to the engine's own operations.
 */
import { Engine, type EngineHooks, type EngineOptions } from "../engine";
import { VaultKeyRing } from "../core/vault-keys";
import type { Bytes } from "../crypto/bytes";
import { fromBase64Url, toBase64Url } from "../crypto/encoding";
import { exportVault, type ExportProgress } from "../export/export-vault";
import type { AttachmentDeps } from "../files/attachment-deps";
import { AttachmentStore } from "../files/attachment-store";
import { Importer } from "../importers/import-data";
import type { ImportDeps, ImportOptions, ImportSummary } from "../importers/import-deps";
import type { ImportedItem } from "../importers/import-types";
import { decryptRow } from "../items/decrypt-row";
import { afterChange, openAllItems, saveItem } from "../items/item-ops";
import { assertWritable, vaultCryptoKey } from "../items/vault-access";
import { listVaults } from "../items/vault-ops";
import type { ItemDocuments } from "../records/item-seal";
import { normalizeDetails, normalizeOverview } from "../records/normalize";
import type { AttachmentRecord, ItemRow } from "../records/types";
import type { DecryptedEntry } from "../core/decrypted-cache";
import { persist, readStaged, stageCreate, type Staged } from "../sync/staging";
import { LOCKED } from "../core/texts";

export interface FilesOptions extends EngineOptions {
  /** PBKDF2 count for backups written here; the engine's own unless a test says otherwise */
  backupIterations?: number;
}

/** The engine with its attachment store and the import, export and attachment calls the window uses. */
export interface EngineWithFiles {
  engine: Engine;
  attachments: AttachmentStore;
  addAttachment(
    itemId: string,
    bytes: Bytes | string,
    name: string,
    mime: string,
  ): Promise<AttachmentRecord>;
  getAttachment(itemId: string, attachmentId: string): Promise<Bytes>;
  downloadAttachment(itemId: string, attachmentId: string): Promise<string>;
  removeAttachment(itemId: string, attachmentId: string): Promise<void>;
  pendingUploads(): Promise<string[]>;
  exportVault(password: string, onProgress?: (p: ExportProgress) => void): Promise<string>;
  importData(text: string, options?: ImportOptions): Promise<ImportSummary>;
}

function attachmentDeps(engine: Engine, fetchImpl: typeof fetch): AttachmentDeps {
  return {
    local: engine.local,
    files: engine.files,
    serverUrl: async () => (await engine.loadProfile())?.serverUrl ?? null,
    ensureToken: () => engine.ensureToken(),
    resetToken: () => engine.setSessionToken(null),
    setOnline: (online) => {
      engine.reachable(online);
    },
    fetch: fetchImpl,
    now: () => engine.now(),
    item: async (id) => {
      const session = await engine.requireSession();
      const row = (await engine.loadCache()).items[id];
      return row === undefined ? null : decryptRow(engine, row, new VaultKeyRing(session));
    },
    exists: async (id) => (await engine.loadCache()).items[id] !== undefined,
    saveItem: (draft) => saveItem(engine, draft),
  };
}

/**
 * What a new item opens to, as the decrypted cache holds it: the documents as sealed (through
 * JSON, as opening reads them) and normalised. Used only while the row keeps these ciphertexts.
 */
function openedEntry(row: ItemRow, documents: ItemDocuments): DecryptedEntry {
  const { overview, details } = JSON.parse(JSON.stringify(documents)) as ItemDocuments;
  return {
    encOverview: row.encOverview,
    encDetails: row.encDetails,
    item: {
      id: row.id,
      vaultId: row.vaultId,
      version: row.version,
      overview: normalizeOverview(overview),
      details: normalizeDetails(details),
      trashed: false,
      pending: row.pending,
      updatedAt: row.updatedAt,
    },
  };
}

/**
 * New items staged together: one write of the cache for the whole batch. Announced by the
 * import; what they open to joins `opened`, for the decrypted cache once the import ends.
 */
async function saveNew(
  engine: Engine,
  vaultId: string,
  items: readonly ImportedItem[],
  opened: DecryptedEntry[],
): Promise<string[]> {
  await engine.requireSession();
  await assertWritable(engine, vaultId);
  const ids = await engine.exclusive(async () => {
    const session = await engine.session.get("unlocked");
    if (session === undefined) throw new Error(LOCKED);
    const key = await vaultCryptoKey(session, vaultId);
    const staged = await readStaged(engine);
    // New ids have no outbox entry yet: staged against an empty list and appended, each one
    // spares a search of the whole outbox, which made large imports quadratic.
    const fresh: Staged = { cache: staged.cache, outbox: [] };
    const now = new Date(engine.now()).toISOString();
    // Sealing runs concurrently; each row is staged as its seal completes, ids stay in input order.
    const rows = await Promise.all(
      items.map(async (item) => {
        const title = item.overview.title.trim();
        const documents = {
          overview: { ...item.overview, title: title === "" ? "Untitled" : title },
          details: item.details,
        };
        const row = await stageCreate(fresh, key, vaultId, documents, now);
        return openedEntry(row, documents);
      }),
    );
    for (const entry of fresh.outbox) staged.outbox.push(entry);
    await persist(engine, staged);
    opened.push(...rows);
    return rows.map((row) => row.item.id);
  });
  return ids;
}

function importDeps(engine: Engine, store: AttachmentStore): ImportDeps {
  // Filled at the end rather than per batch: every change of the decrypted cache leads to a
  // rewrite of its whole sealed snapshot, which per batch grew with the vault again.
  let opened: DecryptedEntry[] = [];
  return {
    vaults: () => listVaults(engine),
    items: () => openAllItems(engine),
    saveNew: (vaultId, items) => saveNew(engine, vaultId, items, opened),
    announce: () => {
      // The window lists the new items without opening each one again; an entry made since
      // (an item that gained a document) is newer.
      for (const entry of opened)
        if (!engine.decrypted.has(entry.item.id)) engine.decrypted.set(entry.item.id, entry);
      opened = [];
      afterChange(engine);
    },
    importDraft: (draft, files) => store.importDraft(draft, files),
    addAttachment: (itemId, bytes, name, mime, source) =>
      store.add(itemId, bytes, name, mime, source),
  };
}

export function createEngineWithFiles(options: FilesOptions): EngineWithFiles {
  // The hooks need the store and the store needs the engine: the hooks read it once it exists.
  const made: { store?: AttachmentStore } = {};
  const hooks: Partial<EngineHooks> = {
    dropAttachmentFiles: (_engine, ids) => {
      made.store?.forgetItems(ids).catch((e: unknown) => {
        console.error("couldn't drop attachment files", e);
      });
    },
    flushAttachments: () => made.store?.flush() ?? Promise.resolve(),
    prepareSave: (_engine, draft) => made.store?.prepareSave(draft) ?? Promise.resolve({ draft }),
  };
  const engine = new Engine({ ...options, hooks: { ...options.hooks, ...hooks } });
  const attachments = new AttachmentStore(
    attachmentDeps(engine, options.fetch ?? ((input, init) => fetch(input, init))),
  );
  made.store = attachments;
  const importer = new Importer(importDeps(engine, attachments));
  const unlocked = async <T>(op: () => Promise<T>): Promise<T> => {
    await engine.requireSession();
    return op();
  };
  return {
    engine,
    attachments,
    addAttachment: (itemId, bytes, name, mime) =>
      unlocked(() =>
        attachments.add(
          itemId,
          typeof bytes === "string" ? fromBase64Url(bytes) : bytes,
          name,
          mime,
        ),
      ),
    getAttachment: (itemId, attachmentId) => unlocked(() => attachments.get(itemId, attachmentId)),
    downloadAttachment: (itemId, attachmentId) =>
      unlocked(async () => toBase64Url(await attachments.get(itemId, attachmentId))),
    removeAttachment: (itemId, attachmentId) =>
      unlocked(() => attachments.remove(itemId, attachmentId)),
    pendingUploads: () => unlocked(() => attachments.pendingUploads()),
    exportVault: (password, onProgress) =>
      unlocked(() =>
        exportVault(
          {
            vaults: () => listVaults(engine),
            items: () => openAllItems(engine),
            exportFiles: (items, onFile) => attachments.exportFiles(items, onFile),
            now: () => engine.now(),
            ...(options.backupIterations === undefined
              ? {}
              : { iterations: options.backupIterations }),
          },
          password,
          onProgress,
        ),
      ),
    importData: (text, importOptions) => unlocked(() => importer.importData(text, importOptions)),
  };
}
