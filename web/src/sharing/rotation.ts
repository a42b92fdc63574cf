/**
 * Key rotation: every item of the vault re-sealed under a new key, the key handed to each member
 * whose entry is pinned, in one all-or-nothing request. Used when someone is removed.
 */
import type { Bytes } from "../engine/crypto/bytes";
import { manifestStanding } from "../engine/core/trust";
import { fromBase64Url, toBase64Url } from "../engine/crypto/encoding";
import { importAesKey, randomBytes } from "../engine/crypto/primitives";
import { vaultKeyIdentity } from "../engine/records/key-identity";
import { openItem, sealItem } from "../engine/records/item-seal";
import type { ItemRow } from "../engine/records/types";
import { sealVaultName } from "../engine/records/vault-name";
import { wrapVaultKey, type VaultKeyOrigin } from "../engine/records/vault-key-wrap";
import { migrateVaultKey } from "../engine/sync/migrate-vault-key";
import { isApiStatus } from "../engine/api/http";
import { RetryableFailure, VerificationFailure } from "./failures";
import type { OwnKeys, SharingHost } from "./host";
import { ensureManifest } from "./manifest-update";
import { entryOf, noteMemberIds, ownKeys } from "./member-trust";
import { makeInvitation, makeKeyUpdate } from "./proofs";
import { fetchRotationPlan } from "./rotation-plan";
import {
  CHANGED_DURING_ROTATION,
  KEY_CHANGED_ELSEWHERE,
  manyUnverified,
  ONE_UNVERIFIED,
  ONLY_MANAGER,
  STILL_SYNCING,
  UNKNOWN_VAULT,
} from "./texts";

const ROTATE_TIMEOUT_MS = 120000;
const BATCH = 64;

/** Reports long work: what is being done and how far it got. */
export type Progress = (
  phase: "sealing" | "uploading" | "saving",
  done: number,
  total: number,
) => void;

interface RotationSource {
  keys: OwnKeys;
  origin: VaultKeyOrigin;
  primary: boolean;
  oldKey: Bytes;
  keyVersion: number;
  rows: Map<string, ItemRow>;
  pending: boolean;
}

export async function rotationSource(host: SharingHost, vaultId: string): Promise<RotationSource> {
  const session = await host.requireSession();
  const cache = await host.loadCache();
  const row = cache.vaults.find((v) => v.id === vaultId);
  const key = session.vaultKeys[vaultId];
  if (row === undefined || key === undefined) throw new Error(UNKNOWN_VAULT);
  if (row.role !== "manager") throw new Error(ONLY_MANAGER);
  const trust = (await host.loadTrust())[vaultId];
  const rows = new Map<string, ItemRow>();
  for (const item of Object.values(cache.items))
    if (item.vaultId === vaultId) rows.set(item.id, item);
  return {
    keys: await ownKeys(host),
    origin: trust?.origin ?? "unknown",
    primary: trust?.primary === true,
    oldKey: fromBase64Url(key),
    keyVersion: row.memberKeyVersion ?? 1,
    rows,
    pending: (await host.loadOutbox()).some((entry) => entry.vaultId === vaultId),
  };
}

interface SealedRotationItem {
  id: string;
  expectedVersion: number;
  encOverview: string;
  encDetails: string;
}

async function resealItems(
  vaultId: string,
  plan: { id: string; version: number }[],
  rows: Map<string, ItemRow>,
  oldKey: Bytes,
  newKey: Bytes,
  progress?: Progress,
): Promise<SealedRotationItem[]> {
  const [from, to] = await Promise.all([importAesKey(oldKey), importAesKey(newKey)]);
  for (const entry of plan) {
    if (rows.get(entry.id)?.version !== entry.version)
      throw new RetryableFailure(CHANGED_DURING_ROTATION);
  }
  const out: SealedRotationItem[] = [];
  for (let start = 0; start < plan.length; start += BATCH) {
    const batch = plan.slice(start, start + BATCH);
    out.push(
      ...(await Promise.all(
        batch.map(async (entry) => {
          const row = rows.get(entry.id) as ItemRow;
          let sealed = { encOverview: row.encOverview, encDetails: row.encDetails };
          try {
            sealed = await sealItem(
              to,
              vaultId,
              entry.id,
              await openItem(from, vaultId, entry.id, row),
            );
          } catch {
            // A row that doesn't open goes up as it is; nobody could read it before either.
          }
          return { id: entry.id, expectedVersion: entry.version, ...sealed };
        }),
      )),
    );
    progress?.("sealing", out.length, plan.length);
  }
  return out;
}

function unverifiedText(count: number): string {
  return count === 1 ? ONE_UNVERIFIED : manyUnverified(count);
}

export async function rotateKey(
  host: SharingHost,
  vaultId: string,
  removeAccountId?: string,
  progress?: Progress,
): Promise<number> {
  const source = await rotationSource(host, vaultId);
  if (source.pending) throw new RetryableFailure(STILL_SYNCING);
  const plan = await fetchRotationPlan(host, vaultId);
  if (plan.keyVersion !== source.keyVersion) throw new RetryableFailure(KEY_CHANGED_ELSEWHERE);
  const pins = await ensureManifest(host, vaultId, plan);
  const pinned = new Set(pins.entries);
  pinned.add(pins.self);

  const own = source.keys;
  const remaining: { accountId: string; publicKey: string; entry: string }[] = [];
  let unverified = 0;
  for (const m of plan.members) {
    if (m.accountId === removeAccountId) continue;
    const entry = await entryOf(m.accountId, m.publicKey).catch(() => "");
    if (!pinned.has(entry)) unverified += 1;
    else remaining.push({ ...m, entry });
  }
  if (unverified > 0) throw new VerificationFailure(unverifiedText(unverified));
  const kept: ((typeof plan.invites)[number] & { entry: string })[] = [];
  for (const i of plan.invites) {
    if (removeAccountId !== undefined && i.inviterId === removeAccountId) continue;
    const entry = await entryOf(i.recipientId, i.publicKey).catch(() => "");
    if (pinned.has(entry)) kept.push({ ...i, entry });
  }

  const newKey = randomBytes(32);
  const items = await resealItems(
    vaultId,
    plan.items,
    source.rows,
    source.oldKey,
    newKey,
    progress,
  );
  const version = plan.keyVersion + 1;
  const members = [];
  for (const m of remaining) {
    if (m.accountId === own.accountId) continue;
    const update = await makeKeyUpdate({
      vaultId,
      version,
      fromId: own.accountId,
      senderPrivate: own.privateKey,
      senderPublic: own.publicKey,
      recipientId: m.accountId,
      recipientPublic: fromBase64Url(m.publicKey),
      newKey,
      previousKey: source.oldKey,
    });
    members.push({ accountId: m.accountId, ...update });
  }
  const invites = [];
  for (const i of kept) {
    const invitation = await makeInvitation({
      vaultId,
      inviterId: own.accountId,
      inviterPrivate: own.privateKey,
      inviterPublic: own.publicKey,
      recipientId: i.recipientId,
      recipientPublic: fromBase64Url(i.publicKey),
      role: i.role,
      vaultKey: newKey,
      vaultName: pins.name,
    });
    invites.push({ id: i.id, ...invitation });
  }
  const entries = [
    ...new Set([pins.self, ...remaining.map((m) => m.entry), ...kept.map((i) => i.entry)]),
  ].sort();
  const counter = pins.counter + 1;
  const encName = await sealVaultName(newKey, vaultId, {
    name: pins.name,
    members: entries,
    counter,
  });
  const encVaultKey = await wrapVaultKey({
    symKey: own.symKey,
    vaultKey: newKey,
    vaultId,
    accountId: own.accountId,
    keyVersion: version,
    origin: source.origin,
    primary: source.primary,
  });
  const body: Record<string, unknown> = {
    fromKeyVersion: plan.keyVersion,
    encName,
    expectedEncName: pins.encName,
    encVaultKey,
    items,
    members,
    invites,
  };
  if (removeAccountId !== undefined) body.removeAccountId = removeAccountId;
  progress?.("uploading", 0, items.length);
  let answer: Record<string, unknown>;
  try {
    answer = await host.request(
      `/v1/vaults/${vaultId}/rotate`,
      "POST",
      body,
      undefined,
      ROTATE_TIMEOUT_MS,
    );
  } catch (e) {
    if (isApiStatus(e, 409)) throw new RetryableFailure(e.message);
    throw e;
  }
  progress?.("saving", items.length, items.length);
  const answered = typeof answer.keyVersion === "number" ? answer.keyVersion : version;
  const seqs = new Map<string, { seq?: number; version?: number }>();
  for (const entry of Array.isArray(answer.items)
    ? (answer.items as Record<string, unknown>[])
    : []) {
    if (typeof entry.id === "string") {
      seqs.set(entry.id, {
        ...(typeof entry.seq === "number" ? { seq: entry.seq } : {}),
        ...(typeof entry.version === "number" ? { version: entry.version } : {}),
      });
    }
  }
  await applyRotation(host, vaultId, {
    oldKey: source.oldKey,
    newKey,
    version: answered,
    encName,
    encVaultKey,
    entries,
    counter,
    items,
    seqs,
  });
  const pairs: [string, string][] = [
    ...remaining.map((m) => [m.entry, m.accountId] as [string, string]),
    ...kept.map((i) => [i.entry, i.recipientId] as [string, string]),
  ];
  await noteMemberIds(host, vaultId, pairs);
  return answered;
}

interface AppliedRotation {
  oldKey: Bytes;
  newKey: Bytes;
  version: number;
  encName: string;
  encVaultKey: string;
  entries: string[];
  counter: number;
  items: SealedRotationItem[];
  seqs: Map<string, { seq?: number; version?: number }>;
}

export async function applyRotation(
  host: SharingHost,
  vaultId: string,
  r: AppliedRotation,
): Promise<void> {
  const keyId = await vaultKeyIdentity(r.newKey);
  await host.exclusive(async () => {
    const trust = await host.loadTrust();
    const record = (trust[vaultId] ??= {});
    if (r.version > (record.hw ?? 0)) Object.assign(record, { hw: r.version, kh: keyId });
    if (manifestStanding(record, r.version, r.counter, r.entries) === "current")
      Object.assign(record, { pins: r.entries, lv: r.version, lc: r.counter });
    await host.local.set("vault-trust", trust);

    const staged = await host.readStaged();
    const row = staged.cache.vaults.find((v) => v.id === vaultId);
    if (row !== undefined) {
      Object.assign(row, {
        encVaultKey: r.encVaultKey,
        encName: r.encName,
        keyVersion: r.version,
        memberKeyVersion: r.version,
        needsRotation: false,
      });
      delete row.pendingKeys;
    }
    const pendingIds = new Set(
      staged.outbox.filter((e) => e.vaultId === vaultId).map((e) => e.itemId),
    );
    const replaced = new Set<string>();
    for (const item of r.items) {
      const cached = staged.cache.items[item.id];
      if (cached === undefined || cached.pending || pendingIds.has(item.id)) continue;
      const answer = r.seqs.get(item.id);
      cached.encOverview = item.encOverview;
      cached.encDetails = item.encDetails;
      if (answer?.seq !== undefined) cached.seq = answer.seq;
      if (answer?.version !== undefined) cached.version = answer.version;
      host.resealedItem(item.id, item.encOverview, item.encDetails, cached.version);
      replaced.add(item.id);
    }
    // Whatever wasn't part of the upload (changes made meanwhile) moves to the new key too.
    const leftover = {
      cache: {
        ...staged.cache,
        items: Object.fromEntries(
          Object.entries(staged.cache.items).filter(([id]) => !replaced.has(id)),
        ),
      },
      outbox: staged.outbox,
    };
    await migrateVaultKey(leftover, vaultId, r.oldKey, r.newKey);
    await host.persist(staged);
    await host.setVaultKey(vaultId, toBase64Url(r.newKey));
  });
  host.emit();
}
