import type { UnlockedKeyset } from "../account/keyset";
import { toBase64Url } from "../crypto/encoding";
import { srpXToHex } from "../crypto/srp-client";
import type { Stores, Exclusive, Clock, Decrypted } from "../core/capabilities";
import type { SyncControl } from "../sync/sync-state";
import type { SnapshotControl } from "../items/decrypted-snapshot";
import { noteWrap } from "../core/trust";
import type { OpenedWrap } from "../core/vault-keys";
import { memberEntry } from "../records/member-entry";
import { clearSessionKeys, localClearing } from "../store/keys";
import type { Cache, Profile, TrustRecord, UnlockedSession } from "../store/records";

/** What these operations use of the engine. */
export type AccountSetupDeps = Stores &
  Exclusive &
  Clock &
  Decrypted &
  SyncControl &
  SnapshotControl;

export const DEFAULT_DEVICE_NAME = "This device";
export const TERMS_VERSION = "2026-10-07";

const EMAIL = /^[^\s@]+@[^\s@]+\.[^\s@]+$/;

export function cleanEmail(typed: string): string {
  const email = typed.trim().toLowerCase();
  if (!EMAIL.test(email)) throw new Error("Enter a valid email address");
  return email;
}

/** The trust record of a vault this account made: its wrap noted and the own entry pinned. */
export async function createdVaultTrust(
  opened: OpenedWrap,
  accountId: string,
  publicKey: Uint8Array,
): Promise<TrustRecord> {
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
export async function installAccount(engine: AccountSetupDeps, fresh: FreshAccount): Promise<void> {
  await engine.exclusive(async () => {
    // One write: a crash never leaves the new profile beside the old account's records.
    await engine.local.setMany({
      ...localClearing("account-installed"),
      profile: fresh.profile,
      cache: fresh.cache,
      outbox: [],
      "vault-trust": fresh.trust,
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
    x: srpXToHex(fresh.x),
    unlockedAt: engine.now(),
  };
  await clearSessionKeys(engine.session, "account-installed");
  await engine.session.set("unlocked", session);
  if (fresh.token !== null) await engine.session.set("token", fresh.token);
  engine.clearSyncError();
}
