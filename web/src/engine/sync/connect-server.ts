import { ApiError, UNSAFE_SERVER_STATUS } from "../api/api-error";
import { isApiStatus } from "../api/http";
import { normalizeServerUrl } from "../api/server-url";
import { toBase64Url } from "../crypto/encoding";
import { srpVerifier } from "../crypto/srp-client";
import { SRP_GROUP_NAME } from "../crypto/srp-group";
import type { Stores, Exclusive, Announce, Server } from "../core/capabilities";
import type { Authenticated } from "../session/auth";
import type { SyncControl, SyncOwner } from "./sync-state";
import { NO_SESSION, WAIT_FOR_SETUP } from "../core/texts";
import type { ItemRow } from "../records/types";
import { DEFAULT_DEVICE_NAME } from "../session/account-setup";
import { loginExponent, type PasswordOpsDeps } from "../session/password-ops";
import { srpLogin, type SrpLoginDeps } from "../session/srp-login";
import type { Profile } from "../store/records";
import { mergeOutboxEntry } from "./outbox";
import { rowFor, serverRow } from "./server-rows";
import { persist, readStaged, type StagingDeps } from "./staging";

/** Turning sync on uploads a local recovery record; the answer settles the profile afterwards. */
export interface RecoveryUpload {
  uploadRecovery(serverUrl: string, token: string): Promise<(profile: Profile) => Profile>;
}

/** What these operations use of the engine. */
export type ConnectServerDeps = RecoveryUpload &
  Stores &
  Exclusive &
  Announce &
  Server &
  Authenticated &
  SyncControl &
  SyncOwner &
  SrpLoginDeps &
  PasswordOpsDeps &
  StagingDeps;

async function createOrSignIn(
  engine: ConnectServerDeps,
  serverUrl: string,
  profile: Profile,
  x: bigint,
  body: Record<string, unknown>,
): Promise<string> {
  try {
    const answer = await engine.http({ serverUrl, path: "/v1/account", method: "POST", body });
    if (typeof answer.accessToken !== "string") throw new ApiError(502, NO_SESSION);
    return answer.accessToken;
  } catch (e) {
    if (isApiStatus(e, 403))
      throw new ApiError(403, "This server isn't accepting new accounts", e.body);
    const exists = isApiStatus(e, 409) || (isApiStatus(e, 400) && e.message.includes("accountId"));
    if (!exists) throw e;
  }
  const login = await srpLogin(engine, serverUrl, profile.email, (accountId, kdf) => {
    if (accountId !== profile.accountId) {
      throw new ApiError(
        409,
        "That email already has an account on this server. Use a different server, or create a new account with another email.",
      );
    }
    if (kdf.salt !== profile.server.kdf.salt) {
      throw new ApiError(
        409,
        "This server has your account with an earlier master password. Your vault is unchanged on this device; connect to a different server, or ask for help.",
      );
    }
    return x;
  });
  return login.token;
}

async function uploadVaults(
  engine: ConnectServerDeps,
  serverUrl: string,
  token: string,
): Promise<void> {
  const answer = await engine.http({ serverUrl, path: "/v1/vaults", token });
  const remote = new Map<string, Record<string, unknown>>();
  for (const row of Array.isArray(answer.vaults)
    ? (answer.vaults as Record<string, unknown>[])
    : []) {
    if (typeof row.id === "string") remote.set(row.id, row);
  }
  for (const vault of (await engine.loadCache()).vaults) {
    const there = remote.get(vault.id);
    if (there === undefined) {
      const made = await engine.http({
        serverUrl,
        path: "/v1/vaults",
        method: "POST",
        body: { id: vault.id, encName: vault.encName, encVaultKey: vault.encVaultKey },
        token,
      });
      if (made.id !== vault.id)
        throw new ApiError(UNSAFE_SERVER_STATUS, "The server assigned an unexpected vault id");
    } else if (there.encName !== vault.encName && there.role === "manager") {
      await engine.http({
        serverUrl,
        path: `/v1/vaults/${vault.id}`,
        method: "PATCH",
        body: { encName: vault.encName },
        token,
      });
    }
  }
}

async function readWholeFeed(
  engine: ConnectServerDeps,
  serverUrl: string,
  token: string,
): Promise<Map<string, ItemRow>> {
  const rows = new Map<string, ItemRow>();
  let cursor = 0;
  for (;;) {
    const page = await engine.http({ serverUrl, path: `/v1/items?since=${cursor}`, token });
    const items = Array.isArray(page.items) ? (page.items as unknown[]) : [];
    for (const value of items) {
      const row = serverRow(value);
      if (row !== null) rows.set(row.id, row);
    }
    if (typeof page.nextCursor === "number") cursor = Math.max(cursor, page.nextCursor);
    if (page.more !== true || items.length === 0) return rows;
  }
}

/** Uploads every item the server lacks or holds differently; answers what the server now has. */
async function uploadItems(
  engine: ConnectServerDeps,
  serverUrl: string,
  token: string,
  snapshot: Record<string, ItemRow>,
): Promise<Map<string, ItemRow>> {
  const remote = await readWholeFeed(engine, serverUrl, token);
  const vaults = new Set((await engine.loadCache()).vaults.map((v) => v.id));
  const uploaded = new Map<string, ItemRow>();
  const call = (path: string, method: string, body: unknown) =>
    engine.http({ serverUrl, path, method, body, token });
  for (const row of Object.values(snapshot)) {
    let there = remote.get(row.id);
    if (!vaults.has(row.vaultId) || there?.encOverview === "") continue;
    if (there === undefined) {
      const made = await call("/v1/items", "POST", {
        id: row.id,
        clientId: row.id,
        vaultId: row.vaultId,
        encOverview: row.encOverview,
        encDetails: row.encDetails,
      });
      if (made.id !== row.id)
        throw new ApiError(UNSAFE_SERVER_STATUS, "The server assigned an unexpected item id");
      there = {
        ...row,
        version: typeof made.version === "number" ? made.version : 1,
        seq: typeof made.seq === "number" ? made.seq : 0,
        deletedAt: null,
        pending: false,
      };
    } else if (
      there.encOverview !== row.encOverview ||
      there.encDetails !== row.encDetails ||
      (there.deletedAt !== null && row.deletedAt === null)
    ) {
      const body = {
        expectedVersion: there.version,
        encOverview: row.encOverview,
        encDetails: row.encDetails,
      };
      there = rowFor(await call(`/v1/items/${row.id}`, "PUT", body), row.id, row.vaultId);
    }
    if (row.deletedAt !== null && there.deletedAt === null) {
      there = rowFor(
        await call(`/v1/items/${row.id}`, "DELETE", { expectedVersion: there.version }),
        row.id,
        row.vaultId,
      );
    }
    uploaded.set(row.id, there);
  }
  return uploaded;
}

/** Turns on sync for a local-only account: creates it on the server (or signs in) and uploads the vault. */
export async function connectServer(
  engine: ConnectServerDeps,
  typedUrl: string,
  password: string,
  termsVersion?: string,
): Promise<void> {
  await engine.requireSession();
  if (engine.syncState.connecting) throw new Error("Already connecting to a server");
  const serverUrl = normalizeServerUrl(typedUrl);
  engine.syncState.connecting = true;
  try {
    const profile = await engine.requireProfile();
    if (profile.serverUrl !== null) throw new Error("Already syncing with " + profile.serverUrl);
    await engine.requireSession();
    const x = await loginExponent(engine, password);
    const first = (await engine.loadCache()).vaults[0];
    if (first === undefined) throw new Error("This device has no vault to upload");
    const body: Record<string, unknown> = {
      account: profile.server,
      firstVault: { vaultId: first.id, encName: first.encName, encVaultKey: first.encVaultKey },
      srp: {
        group: SRP_GROUP_NAME,
        salt: profile.server.kdf.salt,
        verifier: toBase64Url(srpVerifier(x)),
      },
      deviceName: profile.deviceName ?? DEFAULT_DEVICE_NAME,
    };
    if (termsVersion !== undefined) Object.assign(body, { termsAccepted: true, termsVersion });
    const token = await createOrSignIn(engine, serverUrl, profile, x, body);
    await uploadVaults(engine, serverUrl, token);
    const snapshot = structuredClone((await engine.loadCache()).items);
    const uploaded = await uploadItems(engine, serverUrl, token, snapshot);
    const settleRecovery = await engine.uploadRecovery(serverUrl, token);
    await engine.exclusive(async () => {
      const staged = await readStaged(engine);
      staged.outbox = [];
      for (const row of Object.values(staged.cache.items)) {
        const there = uploaded.get(row.id);
        const before = snapshot[row.id];
        if (there === undefined) {
          row.version = 0;
          row.pending = true;
          mergeOutboxEntry(staged.outbox, {
            kind: "create",
            itemId: row.id,
            vaultId: row.vaultId,
            baseVersion: 0,
            encOverview: row.encOverview,
            encDetails: row.encDetails,
          });
          continue;
        }
        row.version = there.version;
        row.seq = there.seq;
        row.pending = false;
        if (before === undefined) continue;
        if (row.deletedAt !== null && before.deletedAt === null) {
          row.pending = true;
          mergeOutboxEntry(staged.outbox, {
            kind: "trash",
            itemId: row.id,
            vaultId: row.vaultId,
            baseVersion: there.version,
          });
        } else if (
          row.encOverview !== before.encOverview ||
          row.encDetails !== before.encDetails ||
          row.deletedAt !== before.deletedAt
        ) {
          row.pending = true;
          mergeOutboxEntry(staged.outbox, {
            kind: "update",
            itemId: row.id,
            vaultId: row.vaultId,
            baseVersion: there.version,
            encOverview: row.encOverview,
            encDetails: row.encDetails,
          });
        }
      }
      for (const [id, there] of uploaded) {
        if (staged.cache.items[id] === undefined)
          mergeOutboxEntry(staged.outbox, {
            kind: "purge",
            itemId: id,
            vaultId: there.vaultId,
            baseVersion: there.version,
          });
      }
      staged.cache.cursor = 0;
      const latest = await engine.requireProfile();
      await engine.local.set("profile", settleRecovery({ ...latest, serverUrl }));
      await persist(engine, staged);
      await engine.local.set("meta", { ...(await engine.loadMeta()), lastSync: null });
      await engine.setSessionToken(token);
    });
  } finally {
    engine.syncState.connecting = false;
  }
  engine.syncState.error = null;
  engine.emit();
  await engine.sync();
}

/** Turns sync off: the local data stays, and so does the account on the server. */
export async function disconnectServer(engine: ConnectServerDeps): Promise<void> {
  await engine.requireSession();
  if (engine.syncState.connecting) throw new Error(WAIT_FOR_SETUP);
  if (engine.syncState.run !== null) await engine.syncState.run;
  const profile = await engine.requireProfile();
  const token = await engine.session.get("token");
  if (profile.serverUrl !== null && token) {
    await engine
      .http({
        serverUrl: profile.serverUrl,
        path: "/v1/auth/logout",
        method: "POST",
        body: {},
        token,
      })
      .catch(() => undefined);
  }
  await engine.exclusive(async () => {
    const latest = await engine.requireProfile();
    await engine.local.set("profile", { ...latest, serverUrl: null });
    const staged = await readStaged(engine);
    await persist(engine, staged);
    await engine.local.set("meta", { ...(await engine.loadMeta()), lastSync: null });
    await engine.session.remove("token");
  });
  engine.syncState.error = null;
  engine.syncState.online = true;
  engine.emit();
}
