import type { Engine } from "../core/engine";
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

type Entry = [id: string, vaultId: string, mark: string, overview: DecryptedItem["overview"], details: DecryptedItem["details"]];

/** The tails of both envelopes hold their tags: a resealed row never keeps them. */
function mark(row: Pick<ItemRow, "encOverview" | "encDetails">): string {
  return row.encOverview.slice(-24) + "|" + row.encDetails.slice(-24);
}

async function snapshotKey(session: UnlockedSession, accountId: string): Promise<Uint8Array<ArrayBuffer>> {
  return hkdfSha256(fromBase64Url(session.symKey), new Uint8Array(0), utf8(label(accountId)), 32);
}

/** Fills the decrypted cache from the snapshot; a snapshot that doesn't open is ignored. */
export async function restoreSnapshot(engine: Engine, session: UnlockedSession, accountId: string): Promise<void> {
  if (engine.snapshots === null) return;
  try {
    const sealed = await engine.snapshots.get<Uint8Array>(SNAPSHOT_KEY);
    if (!(sealed instanceof Uint8Array)) return;
    const plain = await openSymmetric(await snapshotKey(session, accountId), new Uint8Array(sealed), label(accountId));
    const entries = JSON.parse(fromUtf8(plain)) as Entry[];
    const rows = (await engine.loadCache()).items;
    const fresh = engine.decrypted.size === 0;
    for (const [id, vaultId, seen, overview, details] of entries) {
      const row = rows[id];
      if (row === undefined || row.vaultId !== vaultId || mark(row) !== seen || !(vaultId in session.vaultKeys)) continue;
      const item: DecryptedItem = { id, vaultId, version: row.version, overview, details, trashed: row.deletedAt !== null, pending: row.pending, updatedAt: row.updatedAt };
      engine.decrypted.set(id, { encOverview: row.encOverview, encDetails: row.encDetails, item });
    }
    // What was just read back needs no writing.
    if (fresh) engine.snapshotWritten = engine.decrypted.generation;
  } catch {
    // Rows still open one by one.
  }
}

/** Seals what the decrypted cache holds for rows still in the cache. */
export async function writeSnapshot(engine: Engine): Promise<void> {
  if (engine.snapshots === null) return;
  const session = await engine.session.get<UnlockedSession>("unlocked");
  const profile = await engine.loadProfile();
  if (session === undefined || profile === undefined) return;
  const generation = engine.decrypted.generation;
  if (generation === engine.snapshotWritten) return;
  const rows = (await engine.loadCache()).items;
  const entries: Entry[] = [];
  for (const [id, { encOverview, encDetails, item }] of engine.decrypted) {
    const row = rows[id];
    if (row?.encOverview !== encOverview || row.encDetails !== encDetails) continue;
    entries.push([id, item.vaultId, mark(row), item.overview, item.details]);
  }
  const sealed = await sealSymmetric(await snapshotKey(session, profile.accountId), utf8(JSON.stringify(entries)), label(profile.accountId));
  // A lock or sign-out while sealing must not leave the old account's items behind.
  if ((await engine.session.get("unlocked")) === undefined) return;
  await engine.snapshots.set(SNAPSHOT_KEY, sealed);
  engine.snapshotWritten = generation;
}

export async function removeSnapshot(engine: Engine): Promise<void> {
  engine.snapshotWritten = -1;
  await engine.snapshots?.remove(SNAPSHOT_KEY);
}
