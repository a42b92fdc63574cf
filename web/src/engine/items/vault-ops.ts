import { ApiError, UNSAFE_SERVER_STATUS } from "../api/api-error";
import { isApiStatus } from "../api/http";
import type { Stores, Exclusive, Announce, Decrypted, AttachmentFiles } from "../core/capabilities";
import type { Authenticated } from "../session/auth";
import type { SyncControl } from "../sync/sync-state";
import { manifestStanding, noteWrap } from "../core/trust";
import { fromBase64Url, toBase64Url } from "../crypto/encoding";
import { randomBytes, randomUuid } from "../crypto/primitives";
import { WAIT_FOR_SETUP } from "../core/texts";
import { defaultVault as pickDefault } from "../records/default-vault";
import { vaultKeyIdentity } from "../records/key-identity";
import { memberEntry } from "../records/member-entry";
import type { VaultRow, VaultSummary } from "../records/types";
import { openVaultName, sealVaultName, type VaultNameRecord } from "../records/vault-name";
import { wrapVaultKey } from "../records/vault-key-wrap";
import { countLiveItems, summarizeVault } from "../records/vault-summary";
import { type TrustRecord, type UnlockedSession, removeEntry } from "../store/records";
import { persist, readStaged } from "../sync/staging";
import { vaultKeyBytes } from "./vault-access";

/** Forgetting vaults touches the records, the decrypted cache and the attachment files. */
export type ForgetVaultsDeps = Stores & Decrypted & AttachmentFiles;
export type VaultOpsDeps = Stores &
  Exclusive &
  Announce &
  Decrypted &
  AttachmentFiles &
  Authenticated &
  SyncControl;

export async function ownEntry(engine: VaultOpsDeps, session: UnlockedSession): Promise<string> {
  const profile = await engine.requireProfile();
  return memberEntry(profile.accountId, fromBase64Url(session.publicKey));
}

async function openName(session: UnlockedSession, row: VaultRow): Promise<VaultNameRecord | null> {
  try {
    return await openVaultName(vaultKeyBytes(session, row.id), row.id, row.encName);
  } catch {
    return null;
  }
}

function memberSet(
  record: VaultNameRecord | null,
  row: VaultRow,
  trust: TrustRecord | undefined,
): string[] {
  if (record !== null && record.members.length > 0) {
    const standing = manifestStanding(
      trust,
      row.memberKeyVersion ?? 1,
      record.counter,
      record.members,
    );
    if (standing === "current") return record.members;
  }
  return trust?.pins ?? [];
}

export async function listVaults(engine: VaultOpsDeps): Promise<VaultSummary[]> {
  const session = await engine.requireSession();
  const cache = await engine.loadCache();
  const trust = await engine.loadTrust();
  const own = await ownEntry(engine, session);
  const rows = Object.values(cache.items);
  const out: VaultSummary[] = [];
  for (const row of cache.vaults) {
    if (session.vaultKeys[row.id] === undefined) continue;
    const record = await openName(session, row);
    out.push(
      summarizeVault({
        row,
        name: record?.name ?? null,
        members: memberSet(record, row, trust[row.id]),
        ownEntry: own,
        itemCount: countLiveItems(rows, row.id),
        trust: trust[row.id],
      }),
    );
  }
  return out;
}

export async function defaultVault(engine: VaultOpsDeps): Promise<VaultSummary | null> {
  return pickDefault(await listVaults(engine));
}

function refuseWhileConnecting(engine: VaultOpsDeps): void {
  if (engine.connecting) throw new Error(WAIT_FOR_SETUP);
}

export async function createVault(engine: VaultOpsDeps, name: string): Promise<VaultSummary> {
  refuseWhileConnecting(engine);
  const profile = await engine.requireProfile();
  const session = await engine.requireSession();
  const own = await ownEntry(engine, session);
  const vaultKey = randomBytes(32);
  const id = randomUuid();
  const title = name.trim() === "" ? "Untitled vault" : name.trim();
  const encName = await sealVaultName(vaultKey, id, { name: title, members: [own], counter: 0 });
  const wrap = { keyVersion: 1, origin: "created" as const, primary: false };
  const encVaultKey = await wrapVaultKey({
    symKey: fromBase64Url(session.symKey),
    vaultKey,
    vaultId: id,
    accountId: profile.accountId,
    ...wrap,
  });
  if (profile.serverUrl !== null) {
    const answer = await engine.request("/v1/vaults", "POST", { id, encName, encVaultKey });
    if (answer.id !== id)
      throw new ApiError(UNSAFE_SERVER_STATUS, "The server assigned an unexpected vault id");
  }
  const keyId = await vaultKeyIdentity(vaultKey);
  await engine.exclusive(async () => {
    const current = await engine.requireSession();
    const staged = await readStaged(engine);
    staged.cache.vaults.push({ id, encName, encVaultKey, role: "manager", owned: true });
    const trust = await engine.loadTrust();
    const record: TrustRecord = { pins: [own], lv: 1, lc: 0, ids: { [own]: profile.accountId } };
    noteWrap(record, { wrap, keyId });
    trust[id] = record;
    await engine.local.set("vault-trust", trust);
    await persist(engine, staged);
    await engine.session.set("unlocked", {
      ...current,
      vaultKeys: { ...current.vaultKeys, [id]: toBase64Url(vaultKey) },
    });
  });
  engine.emit();
  return {
    id,
    name: title,
    role: "manager",
    itemCount: 0,
    owned: true,
    shared: false,
    travelSafe: false,
    ownerVerified: true,
    primary: false,
  };
}

/** Stores a name record; answers whether the requested one is now the vault's record. */
export async function setVaultName(
  engine: VaultOpsDeps,
  vaultId: string,
  encName: string,
  expectedEncName?: string,
): Promise<boolean> {
  const profile = await engine.requireProfile();
  await engine.requireSession();
  let stored = encName;
  if (profile.serverUrl !== null) {
    const body: Record<string, unknown> = { encName };
    if (expectedEncName !== undefined) body.expectedEncName = expectedEncName;
    try {
      await engine.request(`/v1/vaults/${encodeURIComponent(vaultId)}`, "PATCH", body);
    } catch (e) {
      if (!(
        isApiStatus(e, 409) &&
        typeof e.body.encName === "string" &&
        expectedEncName !== undefined
      ))
        throw e;
      stored = e.body.encName;
    }
  }
  await engine.exclusive(async () => {
    const cache = await engine.loadCache();
    const row = cache.vaults.find((v) => v.id === vaultId);
    if (row !== undefined) row.encName = stored;
    await engine.local.set("cache", cache);
  });
  engine.emit();
  return stored === encName;
}

export async function renameVault(
  engine: VaultOpsDeps,
  vaultId: string,
  name: string,
): Promise<void> {
  refuseWhileConnecting(engine);
  const session = await engine.requireSession();
  const cache = await engine.loadCache();
  const row = cache.vaults.find((v) => v.id === vaultId);
  if (row === undefined || session.vaultKeys[vaultId] === undefined)
    throw new Error("Unknown vault");
  const trust = (await engine.loadTrust())[vaultId];
  const current = await openName(session, row);
  const hasManifest = current !== null && current.members.length > 0;
  const members = hasManifest ? current.members : (trust?.pins ?? []);
  const counter = hasManifest ? current.counter + 1 : 0;
  const title = name.trim() === "" ? "Untitled vault" : name.trim();
  const encName = await sealVaultName(vaultKeyBytes(session, vaultId), vaultId, {
    name: title,
    members,
    counter,
  });
  // Shared vaults refresh their manifest through the membership update when that lands.
  await setVaultName(engine, vaultId, encName, row.encName);
}

export async function deleteVault(engine: VaultOpsDeps, vaultId: string): Promise<void> {
  refuseWhileConnecting(engine);
  const profile = await engine.requireProfile();
  await engine.requireSession();
  if (profile.serverUrl !== null) {
    await engine.request(`/v1/vaults/${encodeURIComponent(vaultId)}`, "DELETE");
  } else if ((await engine.loadCache()).vaults.length <= 1) {
    throw new Error("You need at least one vault");
  }
  await engine.exclusive(() => forgetVaults(engine, new Set([vaultId])));
  engine.emit();
}

/** Removes vaults with their items, outbox entries, files and keys. Runs inside the exclusive section. */
export async function forgetVaults(
  engine: ForgetVaultsDeps,
  ids: ReadonlySet<string>,
): Promise<void> {
  if (ids.size === 0) return;
  const staged = await readStaged(engine);
  staged.cache.vaults = staged.cache.vaults.filter((v) => !ids.has(v.id));
  const dropped: string[] = [];
  for (const row of Object.values(staged.cache.items)) {
    if (!ids.has(row.vaultId)) continue;
    removeEntry(staged.cache.items, row.id);
    engine.decrypted.delete(row.id);
    dropped.push(row.id);
  }
  staged.outbox = staged.outbox.filter((entry) => !ids.has(entry.vaultId));
  await persist(engine, staged);
  engine.dropAttachmentFiles(dropped);
  const session = await engine.session.get("unlocked");
  if (session !== undefined) {
    const vaultKeys = { ...session.vaultKeys };
    for (const id of ids) removeEntry(vaultKeys, id);
    await engine.session.set("unlocked", { ...session, vaultKeys });
  }
}
