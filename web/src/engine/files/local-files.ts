import { fromBase64Url, toBase64Url } from "../crypto/encoding";
import type { Bytes } from "../crypto/bytes";
import { SerialQueue } from "../core/exclusive";
import type { LocalValues } from "../store/keys";
import type { KvStore, TypedStore } from "../store/kv-store";
import { removeEntry, type FileIndex, type FileJob, type FilePlace } from "../store/records";

export type { FileJob, FilePlace } from "../store/records";

const fileKey = (id: string) => "file:" + id;

/**
 * The device's sealed files with their index and the transfer queue. Every change runs
 * under one lock, so the index, the queue and the file store never disagree for long.
 */
export class LocalFiles {
  private readonly lock = new SerialQueue();

  constructor(
    private readonly local: TypedStore<LocalValues>,
    private readonly files: KvStore | null,
  ) {}

  private async index(): Promise<FileIndex> {
    // Stored text may be anything an earlier build or a damaged store left.
    const value: unknown = await this.local.get("files-index");
    return typeof value === "object" && value !== null && !Array.isArray(value)
      ? { ...(value as FileIndex) }
      : {};
  }

  async queue(): Promise<FileJob[]> {
    const value: unknown = await this.local.get("files-queue");
    return Array.isArray(value) ? [...(value as FileJob[])] : [];
  }

  async read(id: string): Promise<Bytes | null> {
    const text = await this.files?.get<string>(fileKey(id));
    if (typeof text !== "string") return null;
    try {
      return fromBase64Url(text);
    } catch {
      return null;
    }
  }

  /** Writes the sealed bytes, indexes them and queues `job` when given. */
  keep(id: string, place: FilePlace, sealed: Bytes, job: FileJob | null): Promise<void> {
    return this.lock.run(async () => {
      await this.files?.set(fileKey(id), toBase64Url(sealed));
      const index = await this.index();
      index[id] = { vaultId: place.vaultId, itemId: place.itemId };
      await this.local.set("files-index", index);
      if (job !== null) await this.local.set("files-queue", [...(await this.queue()), job]);
    });
  }

  /** Drops the local copy and every queued job for it; queues `job` when given. */
  drop(id: string, job: FileJob | null): Promise<void> {
    return this.lock.run(async () => {
      await this.files?.remove(fileKey(id));
      const index = await this.index();
      removeEntry(index, id);
      await this.local.set("files-index", index);
      const queue = (await this.queue()).filter((j) => j.id !== id);
      if (job !== null) queue.push(job);
      await this.local.set("files-queue", queue);
    });
  }

  /**
   * Removes a finished job (matched by kind and id); `requeue` puts it back at the end,
   * unless it was forgotten while it ran.
   */
  settle(job: FileJob, requeue: boolean): Promise<void> {
    return this.lock.run(async () => {
      const queue = await this.queue();
      const at = queue.findIndex((j) => j.kind === job.kind && j.id === job.id);
      if (at < 0) return;
      const [found] = queue.splice(at, 1);
      if (requeue && found !== undefined) queue.push(found);
      await this.local.set("files-queue", queue);
    });
  }

  /** Forgets the files (and queued uploads) of matching places; deletion jobs still reach the server. */
  forget(matches: (place: FilePlace) => boolean): Promise<void> {
    return this.lock.run(async () => {
      const index = await this.index();
      const gone = new Set<string>();
      for (const [id, place] of Object.entries(index)) {
        if (!matches(place)) continue;
        gone.add(id);
        removeEntry(index, id);
        await this.files?.remove(fileKey(id));
      }
      const queue = await this.queue();
      const kept = queue.filter((j) => !(j.kind === "upload" && (gone.has(j.id) || matches(j))));
      if (gone.size > 0) await this.local.set("files-index", index);
      if (kept.length !== queue.length) await this.local.set("files-queue", kept);
    });
  }

  clear(): Promise<void> {
    return this.lock.run(async () => {
      const index = await this.index();
      for (const id of Object.keys(index)) await this.files?.remove(fileKey(id));
      await this.local.remove("files-index");
      await this.local.remove("files-queue");
    });
  }
}
