/**
 * Every key of the local and session stores, with the type of its value and the events that
 * clear it. Lock, sign-out and installing another account clear by these rules; a new key is
 * declared here or it can't be stored. Names and JSON are what earlier builds stored.
 */
import type { KeyOf, TypedStore } from "./kv-store";
import type {
  Cache,
  DeviceUnlockRecord,
  FileIndex,
  FileJob,
  Meta,
  MfaPending,
  MfaVerified,
  OutboxEntry,
  Profile,
  TrustRecords,
  UnlockedSession,
} from "./records";
import { CACHE_LAYOUT, OUTBOX_LAYOUT, type RowLayout } from "./row-layout";
import type { Settings } from "./settings";

/** What ends a key's value: the vault locks, the account leaves the device, another account replaces it. */
export type ClearEvent = "lock" | "sign-out" | "account-installed";

/** On disk, under "obelin:" + key. */
export interface LocalValues {
  profile: Profile;
  cache: Cache;
  outbox: OutboxEntry[];
  meta: Meta;
  "vault-trust": TrustRecords;
  /** Public keys (base64url) this account pinned, by account id; sharing keeps them. */
  contacts: Record<string, string>;
  settings: Partial<Settings>;
  /** Second-factor device tokens by "server|account": other accounts' stay when one signs out. */
  "trusted-devices": Record<string, string>;
  deviceUnlock: DeviceUnlockRecord;
  /** The attachment files kept on this device and their transfer queue: the account's own. */
  "files-index": FileIndex;
  "files-queue": FileJob[];
}

/**
 * Values stored as a head under their key plus one record per row under key + "/" + id
 * (`cache/<itemId>`, `outbox/<itemId>`), so that saving one item costs the same in any vault.
 */
export const LOCAL_ROW_LAYOUTS: { readonly [K in KeyOf<LocalValues>]?: RowLayout } = {
  cache: CACHE_LAYOUT,
  outbox: OUTBOX_LAYOUT,
};

/** In memory only: gone when the page reloads. */
export interface SessionValues {
  unlocked: UnlockedSession;
  /** The access token: its one home, kept while locked so unlocking needs no new sign-in. */
  token: string;
  "mfa-pending": MfaPending;
  "mfa-verified": MfaVerified;
  "mfa-needed": true;
}

const ACCOUNT: readonly ClearEvent[] = ["sign-out", "account-installed"];
const NEVER: readonly ClearEvent[] = [];

export const LOCAL_KEYS: { readonly [K in KeyOf<LocalValues>]: readonly ClearEvent[] } = {
  profile: ACCOUNT,
  cache: ACCOUNT,
  outbox: ACCOUNT,
  meta: ACCOUNT,
  "vault-trust": ACCOUNT,
  contacts: ACCOUNT,
  settings: NEVER,
  // Sign-out forgets its own entry (the server forgot the device too).
  "trusted-devices": NEVER,
  // Device unlock erases it together with the native key when the account goes.
  deviceUnlock: NEVER,
  // Another account must not send this one's jobs.
  "files-index": ACCOUNT,
  "files-queue": ACCOUNT,
};

export const SESSION_KEYS: { readonly [K in KeyOf<SessionValues>]: readonly ClearEvent[] } = {
  unlocked: ["lock", ...ACCOUNT],
  token: ACCOUNT,
  "mfa-pending": ["sign-out"],
  "mfa-verified": ["sign-out"],
  "mfa-needed": ACCOUNT,
};

function clearedOn<V extends object>(
  keys: { readonly [K in KeyOf<V>]: readonly ClearEvent[] },
  event: ClearEvent,
): KeyOf<V>[] {
  return (Object.keys(keys) as KeyOf<V>[]).filter((key) => keys[key].includes(event));
}

export const localKeysClearedOn = (event: ClearEvent) => clearedOn<LocalValues>(LOCAL_KEYS, event);
export const sessionKeysClearedOn = (event: ClearEvent) =>
  clearedOn<SessionValues>(SESSION_KEYS, event);

/** The local changes that clear an event's keys, for one atomic `setMany`. */
export function localClearing(event: ClearEvent): { [K in KeyOf<LocalValues>]?: undefined } {
  return Object.fromEntries(localKeysClearedOn(event).map((key) => [key, undefined]));
}

export async function clearSessionKeys(
  session: TypedStore<SessionValues>,
  event: ClearEvent,
): Promise<void> {
  for (const key of sessionKeysClearedOn(event)) await session.remove(key);
}
