import type { Bytes } from "../crypto/bytes";
import { ApiError } from "../api/api-error";
import { isApiStatus } from "../api/http";
import { openKeyset, type AccountRecord, type UnlockedKeyset } from "../account/keyset";
import { fromBase64Url, toBase64Url } from "../crypto/encoding";
import { publicKeyFromPrivate } from "../crypto/public-key";
import { ensureCryptoSelfTest } from "../crypto/self-test-gate";
import { srpXToHex } from "../crypto/srp-client";
import { MfaRequiredError } from "./mfa-error";
import { srpLogin } from "./srp-login";
import { clearSessionKeys } from "../store/keys";
import type { Profile, UnlockedSession } from "../store/records";
import type {
  Stores,
  Exclusive,
  Announce,
  Clock,
  Server,
  Derivation,
  Decrypted,
} from "../core/capabilities";
import type { SyncControl } from "../sync/sync-state";
import type { SnapshotControl } from "../items/decrypted-snapshot";
import { WRONG_PASSWORD } from "../core/texts";
import { openCachedKeys } from "../core/vault-keys";

/** What these operations use of the engine. */
export type UnlockDeps = Stores &
  Exclusive &
  Announce &
  Clock &
  Server &
  Derivation &
  Decrypted &
  SyncControl &
  SnapshotControl;
export type LockDeps = Pick<Stores, "session"> & Decrypted & Announce;

/** The six members of the account record, from a server answer. */
export function accountRecordFrom(answer: Record<string, unknown>): AccountRecord {
  const { accountId, email, kdf, secretKeyVersion, encKeyset, publicKey } = answer;
  if (
    typeof accountId !== "string" ||
    typeof encKeyset !== "string" ||
    typeof publicKey !== "string"
  ) {
    throw new ApiError(495, "The server sent an unexpected answer");
  }
  return {
    accountId,
    email: typeof email === "string" ? email : "",
    kdf: kdf as AccountRecord["kdf"],
    secretKeyVersion: typeof secretKeyVersion === "string" ? secretKeyVersion : "BR",
    encKeyset,
    publicKey,
  };
}

interface Opened {
  keyset: UnlockedKeyset;
  x: bigint;
}

async function openOffline(
  engine: UnlockDeps,
  profile: Profile,
  password: string,
): Promise<Opened> {
  const { auk, x } = await engine.keyOps.deriveUnlockKeys(
    password,
    profile.secretKey,
    profile.accountId,
    profile.server.kdf,
  );
  return { keyset: await openKeyset(auk, profile.server), x };
}

/** The password may have been changed on another device: ask the server, never proving a password it already refused. */
async function openOnline(engine: UnlockDeps, profile: Profile, password: string): Promise<Opened> {
  let auk: CryptoKey | undefined;
  let x = 0n;
  const login = await srpLogin(engine, profile.serverUrl, profile.email, async (accountId, kdf) => {
    if (kdf.salt === profile.server.kdf.salt) throw new Error(WRONG_PASSWORD);
    const keys = await engine.keyOps.deriveUnlockKeys(password, profile.secretKey, accountId, kdf);
    auk = keys.auk;
    x = keys.x;
    return keys.x;
  });
  const answer = await engine.http({
    serverUrl: profile.serverUrl,
    path: "/v1/account",
    token: login.token,
  });
  const account = accountRecordFrom(answer);
  if (account.accountId !== profile.accountId || auk === undefined) throw new Error(WRONG_PASSWORD);
  engine.checkKdf(account.kdf);
  const keyset = await openKeyset(auk, account);
  await engine.exclusive(async () => {
    const current = await engine.requireProfile();
    await engine.local.set("profile", { ...current, server: account });
  });
  await engine.session.set("token", login.token);
  return { keyset, x };
}

/** Opens the session from an opened keyset; shared by password and device unlock. */
export async function openSession(
  engine: UnlockDeps,
  keyset: Pick<UnlockedKeyset, "privateKey" | "symKey" | "publicKey">,
  x: bigint,
  accountId: string,
): Promise<number> {
  const vaultKeys = await openCachedKeys(engine, keyset.symKey, accountId);
  const unlockedAt = engine.now();
  const session: UnlockedSession = {
    privateKey: toBase64Url(keyset.privateKey),
    symKey: toBase64Url(keyset.symKey),
    publicKey: toBase64Url(keyset.publicKey),
    vaultKeys,
    x: srpXToHex(x),
    unlockedAt,
  };
  await engine.session.set("unlocked", session);
  await engine.restoreSnapshot(session, accountId);
  engine.clearSyncError();
  engine.emit();
  void engine.sync();
  return unlockedAt;
}

export async function unlock(engine: UnlockDeps, password: string): Promise<void> {
  await ensureCryptoSelfTest();
  const profile = await engine.requireProfile();
  let opened: Opened;
  try {
    opened = await openOffline(engine, profile, password);
  } catch {
    if (profile.serverUrl === null) throw new Error(WRONG_PASSWORD);
    try {
      opened = await openOnline(engine, profile, password);
    } catch (e) {
      if (e instanceof MfaRequiredError || isApiStatus(e, 429)) throw e;
      throw new Error(WRONG_PASSWORD, { cause: e });
    }
  }
  await openSession(engine, opened.keyset, opened.x, profile.accountId);
}

export async function lock(engine: LockDeps): Promise<void> {
  await clearSessionKeys(engine.session, "lock");
  engine.decrypted.clear();
  engine.emit();
}

/** Device unlock's way in: the keyset must belong to this account. */
export async function unlockWithKeyset(
  engine: UnlockDeps,
  privateKey: Bytes,
  symKey: Bytes,
  x: bigint,
): Promise<number> {
  await ensureCryptoSelfTest();
  const profile = await engine.requireProfile();
  let publicKey: Bytes;
  try {
    publicKey = await publicKeyFromPrivate(privateKey);
  } catch (e) {
    throw new Error("That key doesn't belong to this account", { cause: e });
  }
  if (toBase64Url(publicKey) !== profile.server.publicKey)
    throw new Error("That key doesn't belong to this account");
  return openSession(engine, { privateKey, symKey, publicKey }, x, profile.accountId);
}

export async function unlockedKeyset(engine: Stores) {
  const profile = await engine.requireProfile();
  const session = await engine.requireSession();
  return {
    accountId: profile.accountId,
    kdfSalt: profile.server.kdf.salt,
    privateKey: fromBase64Url(session.privateKey),
    symKey: fromBase64Url(session.symKey),
    x: session.x,
    unlockedAt: session.unlockedAt,
  };
}
