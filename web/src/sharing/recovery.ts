/**
 * Account recovery: a recovery code made in advance resets a forgotten master password. The items
 * stay as they are (same keyset); only the password-derived wrapping changes, and a new code
 * replaces the used one.
 */
import { ApiError, UNSAFE_SERVER_STATUS } from "../engine/api/api-error";
import { isApiStatus } from "../engine/api/http";
import { normalizeServerUrl } from "../engine/api/server-url";
import { openKeyset } from "../engine/account/keyset";
import type { Bytes } from "../engine/crypto/bytes";
import { constantTimeEqual } from "../engine/crypto/constant-time";
import { fromBase64Url, toBase64Url } from "../engine/crypto/encoding";
import { srpClientProof, srpClientStart } from "../engine/crypto/srp-client";
import { accountRecordFrom } from "../engine/session/unlock";
import { LOCKED, UNEXPECTED_ANSWER, WRONG_PASSWORD } from "../engine/core/texts";
import { cleanEmail } from "../engine/session/account-setup";
import { MfaRequiredError, mfaDemand } from "../engine/session/mfa-error";
import { xHash, type MfaPending, type MfaVerified } from "../engine/session/mfa";
import type { Profile } from "../engine/store/records";
import type { RecoveryHost } from "./host";
import { generateRecoveryCode, parseRecoveryCode } from "./recovery-code";
import {
  deriveRecoveryKeys,
  makeRecoveryRecord,
  openRecoveryBlob,
  type RecoveredKeyset,
  type RecoveryRecord,
} from "./recovery-record";
import {
  DIFFERENT_ACCOUNT,
  DIFFERENT_RECOVERY,
  ENTER_SERVER,
  LOCAL_CODE_MISMATCH,
  LOCAL_KEYSET_MISMATCH,
  NO_LOCAL_RECOVERY,
  NO_RECOVERY_MATCH,
  otherAccountHere,
  PASSWORD_CHANGED_ON_OTHER_DEVICE,
  PUBLIC_KEY_MISMATCH,
  SERVER_UNPROVEN,
  TOO_MANY_ATTEMPTS,
} from "./texts";

export interface RecoveryStatus {
  enabled: boolean;
  createdAt: string | null;
  synced: boolean;
}

const nowIso = (host: RecoveryHost) => new Date(host.now()).toISOString();

function updateRecovery(
  host: RecoveryHost,
  recovery: Profile["recovery"] | undefined,
): Promise<void> {
  return host.exclusive(async () => {
    const profile = await host.requireProfile();
    const next: Profile = { ...profile };
    if (recovery === undefined) delete next.recovery;
    else next.recovery = recovery;
    await host.local.set("profile", next);
  });
}

export async function recoveryStatus(host: RecoveryHost): Promise<RecoveryStatus> {
  const profile = await host.requireProfile();
  if (profile.serverUrl !== null) {
    try {
      const answer = await host.request("/v1/account/recovery");
      const createdAt =
        answer.enabled === true && typeof answer.createdAt === "string" ? answer.createdAt : null;
      if (createdAt !== (profile.recovery?.createdAt ?? null)) {
        await updateRecovery(host, createdAt === null ? undefined : { createdAt });
        host.emit();
      }
      return { enabled: createdAt !== null, createdAt, synced: true };
    } catch {
      // Offline or locked: what this device last knew.
    }
  }
  const createdAt =
    typeof profile.recovery?.createdAt === "string" ? profile.recovery.createdAt : null;
  const enabled =
    profile.recovery !== undefined &&
    (profile.serverUrl !== null || typeof profile.recovery.encBlob === "string");
  return { enabled, createdAt, synced: profile.serverUrl !== null };
}

/** Uploads a record for a syncing account with the given token; answers its creation time. */
async function uploadRecord(
  host: RecoveryHost,
  serverUrl: string,
  record: RecoveryRecord,
  token: string,
): Promise<string> {
  const answer = await host.http({
    serverUrl,
    path: "/v1/account/recovery",
    method: "PUT",
    body: {
      srp: { group: record.group, salt: record.salt, verifier: record.verifier },
      encBlob: record.encBlob,
    },
    token,
  });
  return typeof answer.createdAt === "string" ? answer.createdAt : nowIso(host);
}

export interface NewRecoveryCode {
  recoveryCode: string;
  secretKey: string;
  createdAt: string;
}

export async function setupRecovery(
  host: RecoveryHost,
  password: string,
): Promise<NewRecoveryCode> {
  const profile = await host.requireProfile();
  await host.requireSession().catch(() => {
    throw new Error(LOCKED);
  });
  let keyset;
  let x: bigint;
  try {
    const derived = await host.keyOps.deriveUnlockKeys(
      password,
      profile.secretKey,
      profile.accountId,
      profile.server.kdf,
    );
    keyset = await openKeyset(derived.auk, profile.server);
    x = derived.x;
  } catch (e) {
    throw new Error(WRONG_PASSWORD, { cause: e });
  }
  const code = generateRecoveryCode();
  const record = await makeRecoveryRecord(code.bytes, profile.accountId, {
    ...keyset,
    secretKey: profile.secretKey,
  });
  let recovery: NonNullable<Profile["recovery"]>;
  if (profile.serverUrl !== null) {
    const fresh = await host.srpLogin(profile.serverUrl, profile.email, (_accountId, kdf) => {
      if (kdf.salt !== profile.server.kdf.salt)
        throw new ApiError(409, PASSWORD_CHANGED_ON_OTHER_DEVICE);
      return x;
    });
    const createdAt = await uploadRecord(host, profile.serverUrl, record, fresh.token);
    await host
      .http({
        serverUrl: profile.serverUrl,
        path: "/v1/auth/logout",
        method: "POST",
        body: {},
        token: fresh.token,
      })
      .catch(() => undefined);
    recovery = { createdAt };
  } else {
    recovery = { createdAt: nowIso(host), ...record };
  }
  await updateRecovery(host, recovery);
  host.emit();
  return {
    recoveryCode: code.text,
    secretKey: profile.secretKey,
    createdAt: recovery.createdAt as string,
  };
}

interface RecoverySession {
  recoveryToken: string;
  accountId: string;
  salt: string;
}

async function recoveryPost(
  host: RecoveryHost,
  serverUrl: string,
  path: string,
  body: unknown,
  on401?: string,
) {
  try {
    return await host.http({ serverUrl, path, method: "POST", body });
  } catch (e) {
    if (isApiStatus(e, 429)) throw new ApiError(429, TOO_MANY_ATTEMPTS, e.body);
    if (on401 !== undefined && isApiStatus(e, 401)) throw new ApiError(401, on401, e.body);
    throw e;
  }
}

/** SRP with the value derived from the recovery code; the code itself never leaves the device. */
export async function recoverySignIn(
  host: RecoveryHost,
  serverUrl: string,
  email: string,
  code: Bytes,
  deviceName?: string,
): Promise<RecoverySession> {
  const verified: MfaVerified | undefined = await host.takeVerified(serverUrl, email, "recovery");
  if (verified?.salt !== undefined) {
    const { xr } = await deriveRecoveryKeys(code, verified.accountId, verified.salt);
    if ((await xHash(xr)) === verified.xHash)
      return { recoveryToken: verified.token, accountId: verified.accountId, salt: verified.salt };
  }
  const { a, A } = srpClientStart();
  const start = await recoveryPost(host, serverUrl, "/v1/auth/recovery/start", {
    email,
    A: toBase64Url(A),
  });
  const { accountId, salt, B, challengeId } = start;
  if (typeof accountId !== "string" || typeof salt !== "string" || typeof B !== "string")
    throw new ApiError(502, UNEXPECTED_ANSWER);
  const { xr } = await deriveRecoveryKeys(code, accountId, salt);
  let proof;
  try {
    proof = await srpClientProof({
      a,
      x: xr,
      A,
      B: fromBase64Url(B),
      identity: accountId,
      salt: fromBase64Url(salt),
    });
  } catch {
    throw new ApiError(UNSAFE_SERVER_STATUS, UNEXPECTED_ANSWER);
  }
  const body: Record<string, unknown> = { challengeId, M1: toBase64Url(proof.M1) };
  const trusted = await host.deviceToken(serverUrl, accountId);
  if (trusted !== undefined) body.deviceToken = trusted;
  if (deviceName) body.deviceName = deviceName;
  const finish = await recoveryPost(
    host,
    serverUrl,
    "/v1/auth/recovery/finish",
    body,
    NO_RECOVERY_MATCH,
  );
  let m2: Bytes | null = null;
  try {
    if (typeof finish.M2 === "string") m2 = fromBase64Url(finish.M2);
  } catch {
    m2 = null;
  }
  if (m2 === null || !constantTimeEqual(m2, proof.M2))
    throw new ApiError(UNSAFE_SERVER_STATUS, SERVER_UNPROVEN);
  if (finish.mfaRequired === true && typeof finish.mfaToken === "string") {
    const pending: MfaPending = {
      mfaToken: finish.mfaToken,
      kind: "recovery",
      serverUrl,
      email,
      accountId,
      salt,
      xHash: await xHash(xr),
    };
    if (deviceName) pending.deviceName = deviceName;
    await host.session.set("mfa-pending", pending);
    throw new MfaRequiredError(mfaDemand(finish.mfaToken, finish.methods, finish.phoneHint));
  }
  if (typeof finish.recoveryToken !== "string") throw new ApiError(502, UNEXPECTED_ANSWER);
  return { recoveryToken: finish.recoveryToken, accountId, salt };
}

export interface RecoverInput {
  email: string;
  recoveryCode: string;
  newPassword: string;
  serverUrl: string | null;
  deviceName?: string | null;
}

export interface Recovered {
  recoveryCode: string | null;
  secretKey: string;
  email: string;
  serverUrl: string | null;
}

export async function recoverAccount(host: RecoveryHost, input: RecoverInput): Promise<Recovered> {
  const code = parseRecoveryCode(input.recoveryCode);
  const typedEmail = input.email.trim().toLowerCase();
  const profile = await host.loadProfile();
  if (profile !== undefined && profile.email !== typedEmail)
    throw new Error(otherAccountHere(profile.email));
  if (profile?.serverUrl === null) return recoverLocally(host, profile, code, input.newPassword);
  const given = input.serverUrl?.trim() ? normalizeServerUrl(input.serverUrl) : null;
  const serverUrl = profile?.serverUrl ?? given;
  if (serverUrl === null) throw new Error(ENTER_SERVER);
  const email = cleanEmail(typedEmail);
  const deviceName = input.deviceName ?? profile?.deviceName ?? undefined;

  const signedIn = await recoverySignIn(host, serverUrl, email, code, deviceName);
  if (profile !== undefined && profile.accountId !== signedIn.accountId)
    throw new ApiError(UNSAFE_SERVER_STATUS, DIFFERENT_ACCOUNT);
  const answer = await host.http({
    serverUrl,
    path: "/v1/recovery/account",
    token: signedIn.recoveryToken,
  });
  const account = accountRecordFrom((answer.account ?? {}) as Record<string, unknown>);
  if (account.accountId !== signedIn.accountId)
    throw new ApiError(UNSAFE_SERVER_STATUS, DIFFERENT_ACCOUNT);
  const stored = (answer.recovery ?? {}) as Record<string, unknown>;
  if (stored.salt !== signedIn.salt || typeof stored.encBlob !== "string")
    throw new ApiError(UNSAFE_SERVER_STATUS, DIFFERENT_RECOVERY);
  const keyset = await openRecoveryBlob(code, account.accountId, signedIn.salt, stored.encBlob);
  if (toBase64Url(keyset.publicKey) !== account.publicKey)
    throw new ApiError(UNSAFE_SERVER_STATUS, PUBLIC_KEY_MISMATCH);

  const rekey = await host.keyOps.rekeyForPassword(
    input.newPassword,
    keyset.secretKey,
    account.accountId,
    keyset,
  );
  const reset = await host.http({
    serverUrl,
    path: "/v1/recovery/reset",
    method: "POST",
    body: {
      kdf: rekey.kdf,
      encKeyset: rekey.encKeyset,
      srp: rekey.srp,
      ...(deviceName ? { deviceName } : {}),
    },
    token: signedIn.recoveryToken,
  });
  if (typeof reset.accessToken === "string") {
    const verified: MfaVerified = {
      kind: "login",
      serverUrl,
      email,
      accountId: account.accountId,
      kdf: rekey.kdf,
      xHash: await xHash(rekey.x),
      token: reset.accessToken,
      expiresAt: reset.expiresAt,
      at: host.now(),
    };
    await host.session.set("mfa-verified", verified);
  }

  if (profile !== undefined) {
    const login = await host.srpLogin(serverUrl, email, () => rekey.x);
    await host.exclusive(async () => {
      const latest = await host.requireProfile();
      const next: Profile = {
        ...latest,
        server: { ...latest.server, kdf: rekey.kdf, encKeyset: rekey.encKeyset },
      };
      delete next.recovery;
      await host.local.set("profile", next);
    });
    // The fresh token is the session's from now on; unlocking keeps it.
    await host.session.set("token", login.token);
    await host.unlock(input.newPassword);
  } else {
    await host.signIn({
      serverUrl,
      email,
      secretKey: keyset.secretKey,
      password: input.newPassword,
      ...(deviceName ? { deviceName } : {}),
    });
  }

  let recoveryCode: string | null = null;
  try {
    const next = generateRecoveryCode();
    const record = await makeRecoveryRecord(next.bytes, account.accountId, keyset);
    const token = await host.session.get("token");
    const createdAt = token
      ? await uploadRecord(host, serverUrl, record, token)
      : await uploadWithRequest(host, record);
    await updateRecovery(host, { createdAt });
    recoveryCode = next.text;
  } catch {
    // Recovered all the same; the user makes a new code in Settings.
  }
  host.emit();
  return { recoveryCode, secretKey: keyset.secretKey, email, serverUrl };
}

async function uploadWithRequest(host: RecoveryHost, record: RecoveryRecord): Promise<string> {
  const answer = await host.request("/v1/account/recovery", "PUT", {
    srp: { group: record.group, salt: record.salt, verifier: record.verifier },
    encBlob: record.encBlob,
  });
  return typeof answer.createdAt === "string" ? answer.createdAt : nowIso(host);
}

/** A local-only account keeps its record on the device and recovers without any network. */
async function recoverLocally(
  host: RecoveryHost,
  profile: Profile,
  code: Bytes,
  newPassword: string,
): Promise<Recovered> {
  const stored = profile.recovery;
  if (typeof stored?.encBlob !== "string" || typeof stored.salt !== "string")
    throw new Error(NO_LOCAL_RECOVERY);
  let keyset: RecoveredKeyset;
  try {
    keyset = await openRecoveryBlob(code, profile.accountId, stored.salt, stored.encBlob);
  } catch (e) {
    throw new Error(LOCAL_CODE_MISMATCH, { cause: e });
  }
  if (toBase64Url(keyset.publicKey) !== profile.server.publicKey)
    throw new Error(LOCAL_KEYSET_MISMATCH);
  const rekey = await host.keyOps.rekeyForPassword(
    newPassword,
    keyset.secretKey,
    profile.accountId,
    keyset,
  );
  const next = generateRecoveryCode();
  const record = await makeRecoveryRecord(next.bytes, profile.accountId, keyset);
  await host.exclusive(async () => {
    const latest = await host.requireProfile();
    await host.local.set("profile", {
      ...latest,
      server: { ...latest.server, kdf: rekey.kdf, encKeyset: rekey.encKeyset },
      recovery: { createdAt: nowIso(host), ...record },
    });
  });
  await host.unlock(newPassword);
  host.emit();
  return {
    recoveryCode: next.text,
    secretKey: keyset.secretKey,
    email: profile.email,
    serverUrl: null,
  };
}
