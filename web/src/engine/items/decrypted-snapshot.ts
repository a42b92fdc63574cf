import type { BinaryStores, Decrypted, Stores } from "../core/capabilities";
import { fromBase64Url, fromUtf8, utf8 } from "../crypto/encoding";
import { openSymmetric, sealSymmetric } from "../crypto/envelope";
import { hkdfSha256 } from "../crypto/primitives";
import type { DecryptedItem, ItemRow } from "../records/types";
import type { UnlockedSession } from "../store/records";

/**
 * The decrypted items, sealed as one envelope under a key derived from the account key, so
 * an unlock opens one ciphertext instead of two per item. An entry is used only while its
 * row still carries the ciphertexts it came from, and only for vaults whose key the session
 * holds; anything else is opened from the row as before.
 */
const SNAPSHOT_KEY = "decrypted-items";
const label = (accountId: string) => `obelin/decrypted-snapshot/v1|${accountId}`;

type Entry = [
  id: string,
  vaultId: string,
  mark: string,
  overview: DecryptedItem["overview"],
  details: DecryptedItem["details"],
];

/** The tails of both envelopes hold their tags: a resealed row never keeps them. */
function mark(row: Pick<ItemRow, "encOverview" | "encDetails">): string {
  return row.encOverview.slice(-24) + "|" + row.encDetails.slice(-24);
}

async function snapshotKey(
  session: UnlockedSession,
  accountId: string,
): Promise<Uint8Array<ArrayBuffer>> {
  return hkdfSha256(fromBase64Url(session.symKey), new Uint8Array(0), utf8(label(accountId)), 32);
}

/** What other modules do with the snapshot. */
export interface SnapshotControl {
  /** Fills the decrypted cache from the snapshot; a snapshot that doesn't open is ignored. */
  restoreSnapshot(session: UnlockedSession, accountId: string): Promise<void>;
  /** Seals what the decrypted cache holds now, after any write in progress. */
  saveSnapshot(): Promise<void>;
  /** After any write in progress, so none lands after it. */
  forgetSnapshot(): Promise<void>;
}

export type SnapshotDeps = Pick<Stores, "session" | "loadProfile" | "loadCache"> &
  Pick<BinaryStores, "snapshots"> &
  Decrypted;

/** The sealed snapshot and its writer: a burst of changes to the decrypted cache costs one write. */
export class DecryptedSnapshot implements SnapshotControl {
  private timer: ReturnType<typeof setTimeout> | null = null;
  private writing: Promise<void> = Promise.resolve();
  /** The decrypted cache's generation the stored snapshot shows; -1 for none. */
  private written = -1;

  /** `delayMs` runs from a change of the decrypted cache to the write; Infinity leaves it to `saveSnapshot`. */
  constructor(
    private readonly engine: SnapshotDeps,
    private readonly delayMs: number,
  ) {
    if (engine.snapshots !== null) {
      engine.decrypted.onChange = () => {
        this.schedule();
      };
    }
  }

  private schedule(): void {
    if (this.timer !== null || !Number.isFinite(this.delayMs)) return;
    this.timer = setTimeout(() => {
      this.timer = null;
      void this.saveSnapshot();
    }, this.delayMs);
  }

  saveSnapshot(): Promise<void> {
    this.writing = this.writing
      .then(() => this.write())
      .catch((e: unknown) => {
        console.error("couldn't store the decrypted snapshot", e);
      });
    return this.writing;
  }

  async forgetSnapshot(): Promise<void> {
    if (this.timer !== null) clearTimeout(this.timer);
    this.timer = null;
    await this.writing;
    this.written = -1;
    await this.engine.snapshots?.remove(SNAPSHOT_KEY);
  }

  async restoreSnapshot(session: UnlockedSession, accountId: string): Promise<void> {
    const { snapshots, decrypted } = this.engine;
    if (snapshots === null) return;
    try {
      const sealed = await snapshots.get<Uint8Array>(SNAPSHOT_KEY);
      if (!(sealed instanceof Uint8Array)) return;
      const plain = await openSymmetric(
        await snapshotKey(session, accountId),
        new Uint8Array(sealed),
        label(accountId),
      );
      const entries = JSON.parse(fromUtf8(plain)) as Entry[];
      const rows = (await this.engine.loadCache()).items;
      const fresh = decrypted.size === 0;
      for (const [id, vaultId, seen, overview, details] of entries) {
        const row = rows[id];
        if (
          row === undefined ||
          row.vaultId !== vaultId ||
          mark(row) !== seen ||
          !(vaultId in session.vaultKeys)
        )
          continue;
        const item: DecryptedItem = {
          id,
          vaultId,
          version: row.version,
          overview,
          details,
          trashed: row.deletedAt !== null,
          pending: row.pending,
          updatedAt: row.updatedAt,
        };
        decrypted.set(id, { encOverview: row.encOverview, encDetails: row.encDetails, item });
      }
      // What was just read back needs no writing.
      if (fresh) this.written = decrypted.generation;
    } catch {
      // Rows still open one by one.
    }
  }

  /** Seals what the decrypted cache holds for rows still in the cache. */
  private async write(): Promise<void> {
    const { snapshots, decrypted, session: sessionStore } = this.engine;
    if (snapshots === null) return;
    const session = await sessionStore.get("unlocked");
    const profile = await this.engine.loadProfile();
    if (session === undefined || profile === undefined) return;
    const generation = decrypted.generation;
    if (generation === this.written) return;
    const rows = (await this.engine.loadCache()).items;
    const entries: Entry[] = [];
    for (const [id, { encOverview, encDetails, item }] of decrypted) {
      const row = rows[id];
      if (row?.encOverview !== encOverview || row.encDetails !== encDetails) continue;
      entries.push([id, item.vaultId, mark(row), item.overview, item.details]);
    }
    const sealed = await sealSymmetric(
      await snapshotKey(session, profile.accountId),
      utf8(JSON.stringify(entries)),
      label(profile.accountId),
    );
    // A lock or sign-out while sealing must not leave the old account's items behind.
    if ((await sessionStore.get("unlocked")) === undefined) return;
    await snapshots.set(SNAPSHOT_KEY, sealed);
    this.written = generation;
  }
}
