/**
 * The device's own record of who may hold each vault key: pinned member entries with the mark of
 * the manifest they came from, which account each entry names, and the contacts the user confirmed.
 */
import type { Bytes } from "../engine/crypto/bytes";
import { manifestStanding, type ManifestStanding } from "../engine/core/trust";
import { fromBase64Url } from "../engine/crypto/encoding";
import { vaultKeyIdentity } from "../engine/records/key-identity";
import { memberEntry } from "../engine/records/member-entry";
import { wrapVaultKey } from "../engine/records/vault-key-wrap";
import type { TrustRecord } from "../engine/store/records";
import type { OwnKeys, SharingHost } from "./host";
import { NEEDS_SYNC } from "./texts";

const PAIR_LIMIT = 512;

export async function ownKeys(host: SharingHost): Promise<OwnKeys> {
  const profile = await host.requireProfile();
  const session = await host.requireSession();
  return {
    accountId: profile.accountId,
    privateKey: fromBase64Url(session.privateKey),
    publicKey: fromBase64Url(session.publicKey),
    symKey: fromBase64Url(session.symKey),
  };
}

/** Sharing talks to other accounts through the server: a local-only account has none to reach. */
export async function requireSyncing(host: SharingHost): Promise<void> {
  const profile = await host.requireProfile();
  if (profile.serverUrl === null) throw new Error(NEEDS_SYNC);
}

export interface MemberContext {
  accountId: string;
  publicKey: Bytes;
  key: Bytes | null;
  encName: string | null;
  manager: boolean;
  localPins: string[] | null;
  keyVersion: number;
  mark: { lv: number; lc: number } | null;
  ids: Record<string, string>;
  invites: Record<string, string>;
}

export async function memberContext(host: SharingHost, vaultId: string): Promise<MemberContext> {
  const profile = await host.requireProfile();
  const session = await host.requireSession();
  const row = (await host.loadCache()).vaults.find((v) => v.id === vaultId);
  const trust = (await host.loadTrust())[vaultId];
  const key = session.vaultKeys[vaultId];
  return {
    accountId: profile.accountId,
    publicKey: fromBase64Url(session.publicKey),
    key: key === undefined ? null : fromBase64Url(key),
    encName: row?.encName ?? null,
    manager: row?.role === "manager",
    localPins: trust?.pins ?? null,
    keyVersion: trust?.hw ?? 1,
    mark:
      typeof trust?.lv === "number" && typeof trust.lc === "number"
        ? { lv: trust.lv, lc: trust.lc }
        : null,
    ids: { ...trust?.ids },
    invites: { ...trust?.inv },
  };
}

function sortedUnique(entries: Iterable<string>): string[] {
  return [...new Set(entries)].sort();
}

/** Changes one vault's trust record inside the exclusive section. */
export function editTrust<T>(
  host: SharingHost,
  vaultId: string,
  edit: (record: TrustRecord) => T,
): Promise<T> {
  return host.exclusive(async () => {
    const trust = await host.loadTrust();
    const before = JSON.stringify(trust[vaultId] ?? {});
    const record = structuredClone(trust[vaultId] ?? {});
    const result = edit(record);
    // Every sync looks at every vault's manifest; most of the time nothing changes.
    if (JSON.stringify(record) !== before)
      await host.local.set("vault-trust", { ...trust, [vaultId]: record });
    return result;
  });
}

/** Adopts a manifest as the pins only when it isn't older than (or a fork of) the one seen. */
export function noteManifest(
  host: SharingHost,
  vaultId: string,
  keyVersion: number,
  counter: number,
  members: readonly string[],
): Promise<ManifestStanding> {
  return editTrust(host, vaultId, (record) => {
    const standing = manifestStanding(record, keyVersion, counter, members);
    if (standing === "current") {
      const pins = sortedUnique(members);
      const same =
        record.lv === keyVersion &&
        record.lc === counter &&
        JSON.stringify(record.pins) === JSON.stringify(pins);
      if (!same) Object.assign(record, { pins, lv: keyVersion, lc: counter });
    }
    return standing;
  });
}

/** Adds pairs to a bounded map, newest last; the oldest fall off beyond the limit. */
function addRecent(
  map: Record<string, string> | undefined,
  pairs: Iterable<[string, string]>,
): Record<string, string> {
  const out = new Map(Object.entries(map ?? {}));
  for (const [k, v] of pairs) {
    out.delete(k);
    out.set(k, v);
  }
  return Object.fromEntries([...out].slice(-PAIR_LIMIT));
}

export function noteMemberIds(
  host: SharingHost,
  vaultId: string,
  pairs: Iterable<[string, string]>,
): Promise<void> {
  const list = [...pairs];
  if (list.length === 0) return Promise.resolve();
  return editTrust(host, vaultId, (record) => {
    record.ids = addRecent(record.ids, list);
  });
}

export function noteInvite(
  host: SharingHost,
  vaultId: string,
  inviteId: string,
  accountId: string,
): Promise<void> {
  return editTrust(host, vaultId, (record) => {
    record.inv = addRecent(record.inv, [[inviteId, accountId]]);
  });
}

export function forgetInvite(host: SharingHost, vaultId: string, inviteId: string): Promise<void> {
  return editTrust(host, vaultId, (record) => {
    if (record.inv !== undefined)
      record.inv = Object.fromEntries(Object.entries(record.inv).filter(([id]) => id !== inviteId));
  });
}

export async function contactKey(
  host: SharingHost,
  accountId: string,
): Promise<string | undefined> {
  const contacts = (await host.local.get("contacts")) ?? {};
  const key = contacts[accountId];
  return typeof key === "string" ? key : undefined;
}

export function rememberContact(
  host: SharingHost,
  accountId: string,
  publicKey: string,
): Promise<void> {
  return host.exclusive(async () => {
    const contacts = (await host.local.get("contacts")) ?? {};
    contacts[accountId] = publicKey;
    await host.local.set("contacts", contacts);
  });
}

/** This account's wrap of a key it was invited to; a different key than the one known moves the version on. */
export async function wrapJoinedKey(
  host: SharingHost,
  vaultId: string,
  vaultKey: Bytes,
): Promise<string> {
  const keys = await ownKeys(host);
  const trust = (await host.loadTrust())[vaultId];
  let keyVersion = Math.max(1, trust?.hw ?? 0);
  if (trust?.kh !== undefined && trust.kh !== (await vaultKeyIdentity(vaultKey))) keyVersion += 1;
  return wrapVaultKey({
    symKey: keys.symKey,
    vaultKey,
    vaultId,
    accountId: keys.accountId,
    keyVersion,
    origin: "joined",
    primary: false,
  });
}

export const entryOf = (accountId: string, publicKey: string) =>
  memberEntry(accountId, fromBase64Url(publicKey));
export const ownEntryOf = (keys: OwnKeys) => memberEntry(keys.accountId, keys.publicKey);
