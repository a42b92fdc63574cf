import type { UnlockedKeyset } from "../account/keyset";
import { toBase64Url } from "../crypto/encoding";
import { srpXToHex } from "../crypto/srp-client";
import type { Engine } from "../core/engine";
import { noteWrap } from "../core/trust";
import type { OpenedWrap } from "../core/vault-keys";
import { memberEntry } from "../records/member-entry";
import type { Cache, Profile, TrustRecord, UnlockedSession } from "../store/records";

export const DEFAULT_DEVICE_NAME = "This device";
export const TERMS_VERSION = "2026-10-07";

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function cleanEmail(typed: string): string {
  const email = typed.trim().toLowerCase();
  if (!EMAIL.test(email)) throw new Error("Enter a valid email address");
  return email;
}

/** The trust record of a vault this account made: its wrap noted and the own entry pinned. */
export async function createdVaultTrust(opened: OpenedWrap, accountId: string, publicKey: Uint8Array): Promise<TrustRecord> {
  const own = await memberEntry(accountId, new Uint8Array(publicKey));
  const record: TrustRecord = { pins: [own], lv: 1, lc: 0, ids: { [own]: accountId } };
  noteWrap(record, opened);
  record.origin = "created";
  return record;
}

export interface FreshAccount {
  profile: Profile;
  cache: Cache;
  trust: Record<string, TrustRecord>;
  lastSync: string | null;
  keyset: Pick<UnlockedKeyset, "privateKey" | "publicKey" | "symKey">;
  vaultKeys: Record<string, string>;
  token: string | null;
  x: bigint;
}

/** Replaces everything this device keeps about an account with a new start, and opens the session. */
export async function installAccount(engine: Engine, fresh: FreshAccount): Promise<void> {
  await engine.exclusive(async () => {
    // One write: a crash never leaves the new profile beside the old account's records.
    await engine.local.setMany({
      profile: fresh.profile,
      cache: fresh.cache,
      outbox: [],
      "vault-trust": fresh.trust,
      contacts: undefined,
      meta: { lastSync: fresh.lastSync, conflicts: 0 },
    });
  });
  engine.decrypted.clear();
  await engine.forgetSnapshot();
  const session: UnlockedSession = {
    privateKey: toBase64Url(fresh.keyset.privateKey),
    symKey: toBase64Url(fresh.keyset.symKey),
    publicKey: toBase64Url(fresh.keyset.publicKey),
    vaultKeys: fresh.vaultKeys,
    token: fresh.token,
    x: srpXToHex(fresh.x),
    unlockedAt: engine.now(),
  };
  await engine.session.remove("token");
  await engine.session.remove("pending-token");
  await engine.session.set("unlocked", session);
  engine.syncError = null;
}
