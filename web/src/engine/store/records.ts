/** The shapes kept in the local and session stores. */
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

/** The `unlocked` session entry: keys in base64url, x in lower-case hex. */
export interface UnlockedSession {
  privateKey: string;
  symKey: string;
  publicKey: string;
  vaultKeys: Record<string, string>;
  token: string | null;
  x: string;
  unlockedAt: number;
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
