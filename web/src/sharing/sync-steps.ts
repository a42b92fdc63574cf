/** The membership steps every sync runs, and the check of rotated keys other managers sent. */
import type { Bytes } from "../engine/crypto/bytes";
import { fromBase64Url } from "../engine/crypto/encoding";
import type { VaultRow } from "../engine/records/types";
import { endsSync, VerificationFailure } from "./failures";
import type { SharingHost } from "./host";
import { ensureManifest } from "./manifest-update";
import { memberPins } from "./member-pins";
import { ownKeys } from "./member-trust";
import { openKeyUpdate } from "./proofs";
import { rotateKey } from "./rotation";
import { FORKED_MANIFEST } from "./texts";

async function heldVaults(host: SharingHost): Promise<VaultRow[]> {
  const session = await host.requireSession();
  return (await host.loadCache()).vaults.filter((v) => session.vaultKeys[v.id] !== undefined);
}

export async function pinMembers(host: SharingHost): Promise<string | null> {
  let warning: string | null = null;
  for (const row of await heldVaults(host)) {
    try {
      if ((await ensureManifest(host, row.id)).forked) warning = FORKED_MANIFEST;
    } catch (e) {
      if (endsSync(e)) throw e;
    }
  }
  return warning;
}

/** Rotates the vaults the server flagged after a removal, when this account manages them. */
export async function rotateFlagged(host: SharingHost): Promise<string | null> {
  let warning: string | null = null;
  for (const row of await heldVaults(host)) {
    if (row.needsRotation !== true || row.role !== "manager") continue;
    if ((row.memberKeyVersion ?? 1) !== (row.keyVersion ?? 1)) continue;
    if (Array.isArray(row.pendingKeys) && row.pendingKeys.length > 0) continue;
    try {
      const pins = await memberPins(host, row.id);
      if (pins.source !== "manifest" && pins.source !== "local") continue;
      if (!pins.entries.some((entry) => entry !== pins.self)) continue;
      await rotateKey(host, row.id);
    } catch (e) {
      if (endsSync(e)) throw e;
      if (e instanceof VerificationFailure) warning = e.message;
    }
  }
  return warning;
}

const text = (v: unknown) => (typeof v === "string" ? v : "");

/** A rotated key is taken only with a proof made by someone who held the previous key. */
export async function openPendingKey(
  host: SharingHost,
  row: VaultRow,
  pending: Record<string, unknown>,
  currentKey: Bytes,
  version: number,
): Promise<Bytes> {
  const keys = await ownKeys(host);
  return openKeyUpdate({
    vaultId: row.id,
    version,
    fromId: text(pending.fromId),
    recipientId: keys.accountId,
    sealedKey: text(pending.sealedKey),
    proof: pending.proof,
    senderPublic: fromBase64Url(text(pending.fromPublicKey)),
    recipientPrivate: keys.privateKey,
    recipientPublic: keys.publicKey,
    previousKey: currentKey,
  });
}
