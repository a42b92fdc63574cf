import { SerialQueue } from "../core/exclusive";
import type { Bytes } from "../crypto/bytes";
import { fromBase64Url, toBase64Url, toHex } from "../crypto/encoding";
import { randomBytes, randomUuid, sha256 } from "../crypto/primitives";
import { openAttachment, sealAttachment } from "../records/attachment-seal";
import type { AttachmentRecord, DecryptedItem } from "../records/types";
import type { AttachmentDeps, AttachmentSave } from "./attachment-deps";
import { cleanMime, cleanName } from "./clean";
import { OfflineError } from "../api/offline-error";
import { fileRequest } from "./file-request";
import { LocalFiles, type FileJob } from "./local-files";
import * as texts from "./texts";

export type ImportSource = NonNullable<AttachmentRecord["importSource"]>;

/** A save after `prepareSave`: `movedId` is the new item id when the item changes vault. */
export interface PreparedSave {
  draft: AttachmentSave;
  movedId?: string;
}

const filePath = (id: string) => "/v1/files/" + encodeURIComponent(id);
const retryable = (status: number) => status === 408 || status === 429 || status >= 500;

/**
 * The attachment store: sealed files kept on the device, sent to the server by `flush`
 * after each sync, and fetched back when this device doesn't have them.
 */
export class AttachmentStore {
  /** One add or remove at a time, so two adds to an item never lose each other's record. */
  private readonly edits = new SerialQueue();
  readonly local: LocalFiles;
  /** Told when a flush starts and after each queued transfer (jobs, not bytes). */
  onTransfer: ((progress: { done: number; total: number }) => void) | null = null;

  constructor(private readonly deps: AttachmentDeps) {
    this.local = new LocalFiles(deps.local, deps.files);
  }

  private async syncs(): Promise<boolean> {
    return (await this.deps.serverUrl()) !== null;
  }

  /** Seals the bytes for one item under a new key and keeps them here (queued for upload when syncing). */
  async seal(
    bytes: Bytes,
    vaultId: string,
    itemId: string,
    name: string,
    mime: string,
  ): Promise<AttachmentRecord> {
    const id = randomUuid();
    const key = randomBytes(32);
    const sealed = await sealAttachment(key, { vaultId, itemId, attachmentId: id }, bytes);
    const record: AttachmentRecord = {
      id,
      name: cleanName(name),
      mime: cleanMime(mime),
      size: bytes.length,
      sha256: sealed.sha256,
      key: toBase64Url(key),
      addedAt: new Date(this.deps.now()).toISOString(),
    };
    const job: FileJob | null = (await this.syncs())
      ? { kind: "upload", id, vaultId, itemId, sha256: sealed.sha256 }
      : null;
    await this.local.keep(id, { vaultId, itemId }, sealed.sealed, job);
    return record;
  }

  add(
    itemId: string,
    bytes: Bytes,
    name: string,
    mime: string,
    importSource?: ImportSource,
  ): Promise<AttachmentRecord> {
    if (bytes.length > texts.MAX_FILE_BYTES)
      return Promise.reject(new Error(texts.tooBig(cleanName(name))));
    return this.edits.run(async () => {
      const item = await this.deps.item(itemId);
      if (item === null || item.trashed) throw new Error(texts.NO_ITEM);
      const list = item.details.attachments ?? [];
      if (importSource !== undefined) {
        const same = list.find(
          (a) =>
            a.importSource?.kind === importSource.kind &&
            a.importSource.id === importSource.id &&
            a.importSource.sha256 === importSource.sha256,
        );
        if (same !== undefined) return same;
      }
      if (list.length >= texts.MAX_ATTACHMENTS) throw new Error(texts.TOO_MANY);
      const record = await this.seal(bytes, item.vaultId, item.id, name, mime);
      if (importSource !== undefined)
        record.importSource = {
          kind: importSource.kind,
          id: importSource.id,
          sha256: importSource.sha256,
        };
      try {
        await this.deps.saveItem({
          id: item.id,
          vaultId: item.vaultId,
          overview: item.overview,
          details: { ...item.details, attachments: [...list, record] },
        });
      } catch (e) {
        await this.local.drop(record.id, null);
        throw e;
      }
      return record;
    });
  }

  private async find(
    itemId: string,
    attachmentId: string,
  ): Promise<{ item: DecryptedItem; record: AttachmentRecord }> {
    const item = await this.deps.item(itemId);
    const record = item?.details.attachments?.find((a) => a.id === attachmentId);
    if (item === null || record === undefined) throw new Error(texts.NO_ATTACHMENT);
    return { item, record };
  }

  async get(itemId: string, attachmentId: string): Promise<Bytes> {
    const { item, record } = await this.find(itemId, attachmentId);
    return this.open(item, record);
  }

  /** The plaintext of one attachment of `item`, from this device or else from the server. */
  private async open(item: DecryptedItem, record: AttachmentRecord): Promise<Bytes> {
    let sealed = await this.local.read(record.id);
    const fetched = sealed === null;
    sealed ??= await this.download(record.id);
    let plain: Bytes;
    try {
      if (toHex(await sha256(sealed)) !== record.sha256) throw new Error("hash");
      plain = await openAttachment(
        fromBase64Url(record.key),
        { vaultId: item.vaultId, itemId: item.id, attachmentId: record.id },
        sealed,
      );
    } catch {
      throw new Error(texts.INTEGRITY);
    }
    if (fetched)
      await this.local.keep(record.id, { vaultId: item.vaultId, itemId: item.id }, sealed, null);
    return plain;
  }

  private async download(id: string): Promise<Bytes> {
    if (!(await this.syncs())) throw new Error(texts.NOT_ON_DEVICE);
    let answer;
    try {
      answer = await fileRequest(this.deps, filePath(id), "GET");
    } catch (e) {
      // Signing in for the download can be what finds the server unreachable.
      throw e instanceof OfflineError ? new Error(texts.OFFLINE_DOWNLOAD, { cause: e }) : e;
    }
    if (answer.status === 404) throw new Error(texts.NOT_UPLOADED_YET);
    if (answer.status !== 200) throw new Error(texts.downloadFailed(answer.status));
    return answer.body;
  }

  remove(itemId: string, attachmentId: string): Promise<void> {
    return this.edits.run(async () => {
      const { item, record } = await this.find(itemId, attachmentId);
      const attachments = (item.details.attachments ?? []).filter((a) => a.id !== record.id);
      await this.deps.saveItem({
        id: item.id,
        vaultId: item.vaultId,
        overview: item.overview,
        details: { ...item.details, attachments },
      });
      const job: FileJob | null = (await this.syncs())
        ? { kind: "delete", id: record.id, vaultId: item.vaultId, itemId: item.id }
        : null;
      await this.local.drop(record.id, job);
    });
  }

  async pendingUploads(): Promise<string[]> {
    return (await this.local.queue()).filter((j) => j.kind === "upload").map((j) => j.id);
  }

  /** Carries stored attachments into a draft, and re-seals them when the item moves to another vault. */
  async prepareSave(draft: AttachmentSave): Promise<PreparedSave> {
    if (draft.id === undefined) return { draft };
    const stored = await this.deps.item(draft.id);
    if (stored === null) return { draft };
    let details = draft.details;
    if (!("attachments" in details) && stored.details.attachments !== undefined)
      details = { ...details, attachments: stored.details.attachments };
    const list = details.attachments ?? [];
    if (stored.vaultId === draft.vaultId || list.length === 0)
      return { draft: { ...draft, details } };
    const movedId = randomUuid();
    const moved: AttachmentRecord[] = [];
    for (const record of list) {
      try {
        const fresh = await this.seal(
          await this.open(stored, record),
          draft.vaultId,
          movedId,
          record.name,
          record.mime,
        );
        moved.push(
          record.importSource === undefined
            ? fresh
            : { ...fresh, importSource: record.importSource },
        );
      } catch (e) {
        throw new Error(texts.moveFailed(record.name, texts.reason(e)), { cause: e });
      }
    }
    return { draft: { ...draft, details: { ...details, attachments: moved } }, movedId };
  }

  /** Every attachment of the items as base64url plaintext, by attachment id. */
  async exportFiles(
    items: readonly DecryptedItem[],
    onFile?: () => void,
  ): Promise<Record<string, string>> {
    const out: Record<string, string> = {};
    for (const item of items) {
      for (const record of item.details.attachments ?? []) {
        try {
          out[record.id] = toBase64Url(await this.open(item, record));
        } catch (e) {
          throw new Error(texts.backupFailed(record.name, texts.reason(e)), { cause: e });
        }
        onFile?.();
      }
    }
    return out;
  }

  /** Saves the item without attachments, then adds each one whose plaintext `files` holds. */
  async importDraft(
    draft: AttachmentSave,
    files: Readonly<Record<string, string>>,
  ): Promise<DecryptedItem> {
    const records = draft.details.attachments ?? [];
    const details = { ...draft.details };
    delete details.attachments;
    const saved = await this.deps.saveItem({ ...draft, details });
    for (const record of records) {
      const text = files[record.id];
      if (typeof text !== "string") continue;
      await this.add(saved.id, fromBase64Url(text), record.name, record.mime, record.importSource);
    }
    return saved;
  }

  /** Sends queued uploads and deletions; stops at the first job that must wait. */
  async flush(): Promise<void> {
    if (!(await this.syncs())) return;
    const total = (await this.local.queue()).length;
    let done = 0;
    if (total > 0) this.onTransfer?.({ done, total });
    for (;;) {
      const job = (await this.local.queue())[0];
      if (job === undefined) return;
      done += 1;
      let keep: boolean;
      try {
        keep = await this.transfer(job);
      } catch (e) {
        if (e instanceof OfflineError) return;
        throw e;
      }
      await this.local.settle(job, keep);
      this.onTransfer?.({ done, total: Math.max(total, done) });
      if (keep) return;
    }
  }

  /** Answers whether the job must stay queued; throws when the sync should report it. */
  private async transfer(job: FileJob): Promise<boolean> {
    if (job.kind === "delete") {
      const { status } = await fileRequest(this.deps, filePath(job.id), "DELETE");
      if (retryable(status)) throw new Error(texts.deleteFailed(status));
      return false;
    }
    const sealed = await this.local.read(job.id);
    if (sealed === null) return false;
    const query = new URLSearchParams({
      vaultId: job.vaultId,
      itemId: job.itemId,
      sha256: job.sha256,
    });
    const { status } = await fileRequest(
      this.deps,
      `${filePath(job.id)}?${query.toString()}`,
      "PUT",
      sealed,
    );
    if (status === 200 || status === 201) return false;
    if (status === 404) return this.deps.exists(job.itemId);
    if (status === 507) throw new Error(texts.STORAGE_FULL);
    if (retryable(status)) throw new Error(texts.uploadFailed(status));
    return false;
  }

  forgetItems(ids: Iterable<string>): Promise<void> {
    const set = new Set(ids);
    return this.local.forget((place) => set.has(place.itemId));
  }

  forgetVaults(ids: Iterable<string>): Promise<void> {
    const set = new Set(ids);
    return this.local.forget((place) => set.has(place.vaultId));
  }

  clear(): Promise<void> {
    return this.local.clear();
  }
}
