import { isApiStatus } from "../api/http";
import type { Stores, Exclusive, Server, Decrypted } from "../core/capabilities";
import type { SyncOwner } from "./sync-state";
import { LOCKED } from "../core/texts";
import { newerWrap, noteWrap, usableWrap } from "../core/trust";
import { isUuid, openWrap, sessionSymKey } from "../core/vault-keys";
import { fromBase64Url, toBase64Url } from "../crypto/encoding";
import { forgetVaults, type ForgetVaultsDeps } from "../items/vault-ops";
import { vaultKeyIdentity } from "../records/key-identity";
import type { VaultRow } from "../records/types";
import { wrapVaultKey } from "../records/vault-key-wrap";
import { migrateVaultKey } from "./migrate-vault-key";
import { persist, readStaged } from "./staging";

/** What these operations use of the engine. */
export type PullVaultsDeps = Stores & Exclusive & Server & Decrypted & SyncOwner & ForgetVaultsDeps;

export { refusePendingKeys, type PendingKeyOpener } from "./sync-state";

function vaultRows(answer: Record<string, unknown>): VaultRow[] {
  const list = Array.isArray(answer.vaults) ? (answer.vaults as unknown[]) : [];
  return list.filter((row): row is VaultRow => {
    if (typeof row !== "object" || row === null) return false;
    const r = row as Record<string, unknown>;
    return isUuid(r.id) && typeof r.encVaultKey === "string";
  });
}

/** Fetches the vault list; a wrap is adopted only when the trust rules say it isn't rolled back. */
export async function pullVaults(
  engine: PullVaultsDeps,
  serverUrl: string,
  token: string,
): Promise<void> {
  const before = new Set((await engine.loadCache()).vaults.map((v) => v.id));
  const rows = vaultRows(await engine.http({ serverUrl, path: "/v1/vaults", token }));
  const onServer = new Set(rows.map((r) => r.id));
  await engine.exclusive(async () => {
    await forgetVaults(engine, new Set([...before].filter((id) => !onServer.has(id))));
    const profile = await engine.requireProfile();
    const session = await engine.session.get("unlocked");
    if (session === undefined) throw new Error(LOCKED);
    const staged = await readStaged(engine);
    const trust = await engine.loadTrust();
    const symKey = sessionSymKey(session);
    const vaultKeys = { ...session.vaultKeys };
    const local = staged.cache.vaults.filter((v) => !before.has(v.id) && !onServer.has(v.id));
    for (const row of rows) {
      const previous = staged.cache.vaults.find((v) => v.id === row.id);
      const held = vaultKeys[row.id];
      if (held === undefined) {
        try {
          const opened = await openWrap(symKey, row, profile.accountId);
          if (!usableWrap(trust[row.id], opened)) continue;
          noteWrap((trust[row.id] ??= {}), opened);
          vaultKeys[row.id] = toBase64Url(opened.wrap.key);
        } catch {
          // stays closed
        }
        continue;
      }
      if (previous?.encVaultKey === row.encVaultKey) continue;
      try {
        const opened = await openWrap(symKey, row, profile.accountId);
        const newKey = toBase64Url(opened.wrap.key);
        const same = newKey === held;
        if (!(same ? usableWrap(trust[row.id], opened) : newerWrap(trust[row.id], opened)))
          throw new Error("rolled back");
        if (!same) {
          await migrateVaultKey(staged, row.id, fromBase64Url(held), opened.wrap.key);
          vaultKeys[row.id] = newKey;
          for (const id of Object.keys(staged.cache.items))
            if (staged.cache.items[id]?.vaultId === row.id) engine.decrypted.delete(id);
        }
        noteWrap((trust[row.id] ??= {}), opened);
      } catch {
        // Keep using the key this device already trusts.
        if (previous !== undefined) {
          row.encVaultKey = previous.encVaultKey;
          if (previous.memberKeyVersion === undefined) delete row.memberKeyVersion;
          else row.memberKeyVersion = previous.memberKeyVersion;
        }
      }
    }
    staged.cache.vaults = [...rows, ...local];
    await engine.local.set("vault-trust", trust);
    await engine.session.set("unlocked", { ...session, vaultKeys });
    await persist(engine, staged);
  });
  await acceptKeyUpdates(engine, serverUrl, token, rows);
}

/** Walks each vault's rotated keys one version at a time and stores this account's wrap of the newest. */
export async function acceptKeyUpdates(
  engine: PullVaultsDeps,
  serverUrl: string,
  token: string,
  rows: readonly VaultRow[],
): Promise<void> {
  for (const row of rows) {
    if (!Array.isArray(row.pendingKeys) || row.pendingKeys.length === 0) continue;
    const session = await engine.requireSession();
    const held = session.vaultKeys[row.id];
    if (held === undefined) continue;
    const pending = (row.pendingKeys as Record<string, unknown>[])
      .filter((p) => typeof p.keyVersion === "number")
      .sort((a, b) => (a.keyVersion as number) - (b.keyVersion as number));
    let version = row.memberKeyVersion ?? 1;
    let key = fromBase64Url(held);
    let accepted = false;
    for (const entry of pending) {
      if (entry.keyVersion !== version + 1) continue;
      try {
        key = await engine.syncHooks.openPendingKey(row, entry, key, version + 1);
      } catch {
        break;
      }
      version += 1;
      accepted = true;
    }
    const trust = (await engine.loadTrust())[row.id];
    if (!accepted || version <= (trust?.hw ?? 0)) continue;
    const profile = await engine.requireProfile();
    const wrap = {
      keyVersion: version,
      origin: trust?.origin ?? ("unknown" as const),
      primary: trust?.primary === true,
    };
    const encVaultKey = await wrapVaultKey({
      symKey: sessionSymKey(session),
      vaultKey: key,
      vaultId: row.id,
      accountId: profile.accountId,
      ...wrap,
    });
    try {
      await engine.http({
        serverUrl,
        path: `/v1/vaults/${row.id}/key`,
        method: "POST",
        body: { keyVersion: version, encVaultKey },
        token,
      });
    } catch (e) {
      if (!(e instanceof Error) || isApiStatus(e, 401) || e.name === "OfflineError") throw e;
      continue;
    }
    const keyId = await vaultKeyIdentity(key);
    await engine.exclusive(async () => {
      const current = await engine.requireSession();
      const staged = await readStaged(engine);
      const oldKey = current.vaultKeys[row.id];
      if (oldKey !== undefined) await migrateVaultKey(staged, row.id, fromBase64Url(oldKey), key);
      const cached = staged.cache.vaults.find((v) => v.id === row.id);
      if (cached !== undefined) {
        cached.encVaultKey = encVaultKey;
        cached.memberKeyVersion = version;
        cached.pendingKeys = pending.filter((p) => (p.keyVersion as number) > version);
      }
      const records = await engine.loadTrust();
      noteWrap((records[row.id] ??= {}), { wrap, keyId });
      await engine.local.set("vault-trust", records);
      await engine.session.set("unlocked", {
        ...current,
        vaultKeys: { ...current.vaultKeys, [row.id]: toBase64Url(key) },
      });
      await persist(engine, staged);
    });
  }
}
