/**
 * The one place that ties sharing to the current vault engine: the adapter that gives the
 * sharing code its narrow host, and the engine hooks. Re-wire here when the engine's insides move.
 */
import type { Bytes } from "../engine/crypto/bytes";
import type { VaultRow } from "../engine/records/types";
import { listItems, type ItemReadDeps } from "../engine/items/item-ops";
import { setVaultName, type VaultOpsDeps } from "../engine/items/vault-ops";
import type { Authenticated } from "../engine/session/auth";
import {
  deviceToken,
  takeVerified,
  type DeviceTokenDeps,
  type MfaSessionDeps,
} from "../engine/session/mfa";
import { loginExponent, type PasswordOpsDeps } from "../engine/session/password-ops";
import { signIn, type SignInDeps } from "../engine/session/sign-in";
import { srpLogin, type SrpLoginDeps } from "../engine/session/srp-login";
import { unlock, type UnlockDeps } from "../engine/session/unlock";
import { persist, readStaged, type StagingDeps } from "../engine/sync/staging";
import type { SyncControl } from "../engine/sync/sync-state";
import type { RecoveryHost, SharingHost } from "./host";
import { uploadLocalRecovery } from "./recovery-upload";
import { recoveryService, sharingService } from "./service";
import { openPendingKey, pinMembers, rotateFlagged } from "./sync-steps";

/** What the adapter uses of the engine; the composed engine is one. */
export type SharingEngine = StagingDeps &
  ItemReadDeps &
  VaultOpsDeps &
  PasswordOpsDeps &
  SrpLoginDeps &
  MfaSessionDeps &
  DeviceTokenDeps &
  SignInDeps &
  UnlockDeps &
  Authenticated &
  SyncControl;

export function engineHost(engine: SharingEngine): SharingHost {
  return {
    request: (path, method, body, loginX, timeoutMs) =>
      engine.request(path, method, body, loginX, timeoutMs),
    http: (req) => engine.http(req),
    requireProfile: () => engine.requireProfile(),
    loadProfile: () => engine.loadProfile(),
    requireSession: () => engine.requireSession(),
    local: engine.local,
    loadCache: () => engine.loadCache(),
    loadOutbox: () => engine.loadOutbox(),
    loadTrust: () => engine.loadTrust(),
    exclusive: (task) => engine.exclusive(task),
    readStaged: () => readStaged(engine),
    persist: (staged) => persist(engine, staged),
    setVaultKey: async (vaultId, key) => {
      const session = await engine.requireSession();
      await engine.session.set("unlocked", {
        ...session,
        vaultKeys: { ...session.vaultKeys, [vaultId]: key },
      });
    },
    setVaultName: (vaultId, encName, expected) => setVaultName(engine, vaultId, encName, expected),
    resealedItem: (itemId, encOverview, encDetails, version) => {
      const entry = engine.decrypted.get(itemId);
      if (entry !== undefined)
        engine.decrypted.set(itemId, { encOverview, encDetails, item: { ...entry.item, version } });
    },
    listItems: () => listItems(engine),
    loginExponent: (password) => loginExponent(engine, password),
    sync: () => engine.sync(),
    emit: () => {
      engine.emit();
    },
    now: () => engine.now(),
  };
}

export function recoveryHost(engine: SharingEngine): RecoveryHost {
  return {
    ...engineHost(engine),
    session: engine.session,
    keyOps: engine.keyOps,
    srpLogin: (serverUrl, email, callback, deviceName) =>
      srpLogin(engine, serverUrl, email, callback, deviceName),
    takeVerified: (serverUrl, email, kind) => takeVerified(engine, serverUrl, email, kind),
    deviceToken: (serverUrl, accountId) => deviceToken(engine, serverUrl, accountId),
    signIn: (input) => signIn(engine, input),
    unlock: (password) => unlock(engine, password),
  };
}

/** The engine hooks that run the membership steps in each sync, check rotated keys before taking them and upload a local recovery record when sync is turned on. */
export const sharingHooks = {
  pinMembers: (engine: SharingEngine) => pinMembers(engineHost(engine)),
  rotateFlagged: (engine: SharingEngine) => rotateFlagged(engineHost(engine)),
  uploadRecovery: (engine: SharingEngine, serverUrl: string, token: string) =>
    uploadLocalRecovery(engineHost(engine), serverUrl, token),
  openPendingKey: (
    engine: SharingEngine,
    row: VaultRow,
    pending: Record<string, unknown>,
    currentKey: Bytes,
    version: number,
  ) => openPendingKey(engineHost(engine), row, pending, currentKey, version),
};

/** The sharing, recovery and travel operations for the screens, by name. */
export function sharingServices(engine: SharingEngine, disableDeviceUnlock: () => Promise<void>) {
  return {
    ...sharingService(engineHost(engine)),
    ...recoveryService(recoveryHost(engine), disableDeviceUnlock),
  };
}

/** The sharing operations alone, for screens that have no say over device unlock. */
export function sharingOperations(engine: SharingEngine) {
  return sharingService(engineHost(engine));
}
