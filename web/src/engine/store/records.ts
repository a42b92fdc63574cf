/** The shapes kept in the local and session stores. */
import type { KdfParams } from "../account/kdf";
import type { AccountRecord } from "../account/keyset";
import type { ItemRow, VaultRow } from "../records/types";
import type { Settings } from "./settings";

export interface Profile {
  serverUrl: string | null;
  email: string;
  accountId: string;
  secretKey: string;
  server: AccountRecord;
  deviceName: string | null;
  recovery?: { createdAt?: string; [member: string]: unknown };
}

export interface Cache {
  cursor: number;
  vaults: VaultRow[];
  items: Record<string, ItemRow>;
}

export type OutboxKind = "create" | "update" | "trash" | "purge";

export interface OutboxEntry {
  kind: OutboxKind;
  itemId: string;
  vaultId: string;
  baseVersion: number;
  encOverview?: string;
  encDetails?: string;
  rev: number;
}

export interface Meta {
  lastSync: string | null;
  conflicts: number;
}

export interface TrustRecord {
  hw?: number;
  kh?: string;
  origin?: "created" | "joined";
  primary?: boolean;
  pins?: string[];
  lv?: number;
  lc?: number;
  ids?: Record<string, string>;
  inv?: Record<string, string>;
}

export type TrustRecords = Record<string, TrustRecord>;

/** The `unlocked` session entry: keys in base64url, x in lower-case hex. The access token lives apart. */
export interface UnlockedSession {
  privateKey: string;
  symKey: string;
  publicKey: string;
  vaultKeys: Record<string, string>;
  x: string;
  unlockedAt: number;
}

/** A sign-in that waits for its second factor. */
export interface MfaPending {
  mfaToken: string;
  kind: "login" | "recovery";
  serverUrl: string;
  email: string;
  accountId: string;
  kdf?: KdfParams;
  salt?: string;
  xHash: string;
  deviceName?: string;
}

export type MfaVerified = Omit<MfaPending, "mfaToken" | "deviceName"> & {
  token: string;
  expiresAt: unknown;
  at: number;
};

/** The `deviceUnlock` record: the keyset sealed for unlocking with a device-held key. */
export interface DeviceUnlockRecord {
  v: 1;
  accountId: string;
  credentialId: string;
  prfSalt: string;
  wrappedByDevice: string;
  wrappedByKeyset: string;
  bundle: string;
  createdAt: number;
  expiresAt: number;
  kdfSalt: string;
  sealedFor: number;
  openedFor: number;
}

export type EngineStatus = "no-account" | "locked" | "unlocked";

export interface EngineState {
  status: EngineStatus;
  email: string | null;
  serverUrl: string | null;
  synced: boolean;
  hasRecovery: boolean;
  recoverySetAt: string | null;
  deviceName: string | null;
  lastSync: string | null;
  syncing: boolean;
  syncError: string | null;
  verifyToSync: boolean;
  online: boolean;
  pending: number;
  conflicts: number;
  settings: Settings;
}

export const EMPTY_CACHE: Cache = { cursor: 0, vaults: [], items: {} };
export const EMPTY_META: Meta = { lastSync: null, conflicts: 0 };

/** Removes one entry of a map read from storage. */
export function removeEntry(map: Record<string, unknown>, key: string): void {
  Reflect.deleteProperty(map, key);
}

/** A transfer of an attachment file the device still owes the server (`files-queue`). */
export interface UploadJob {
  kind: "upload";
  id: string;
  vaultId: string;
  itemId: string;
  sha256: string;
}

export interface DeleteJob {
  kind: "delete";
  id: string;
  vaultId: string;
  itemId: string;
}

export type FileJob = UploadJob | DeleteJob;

export interface FilePlace {
  vaultId: string;
  itemId: string;
}

/** Where each attachment file kept on the device belongs, by attachment id. */
export type FileIndex = Record<string, FilePlace>;
