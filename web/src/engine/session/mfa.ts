import { removeEntry, type MfaPending, type MfaVerified } from "../store/records";
import { ApiError } from "../api/api-error";
import { isApiStatus } from "../api/http";
import { toHex, utf8 } from "../crypto/encoding";
import { sha256 } from "../crypto/primitives";
import type { Stores, Exclusive, Announce, Clock, Server } from "../core/capabilities";
import type { Authenticated } from "./auth";
import type { SyncControl } from "../sync/sync-state";
import { LOCKED, NO_SESSION } from "../core/texts";

/** Device tokens, kept per server and account. */
export type DeviceTokenDeps = Pick<Stores, "local"> & Exclusive;
/** A parked or verified second factor, in the session store. */
export type MfaSessionDeps = Pick<Stores, "session"> & Clock;
export type MfaDeps = Stores & Exclusive & Announce & Clock & Server;
export type ReauthenticateDeps = MfaDeps & Authenticated & SyncControl;

export type { MfaPending, MfaVerified };

const VERIFIED_FOR_MS = 120000;
const EXPIRED = "This sign-in expired. Start again.";

/** Recognises a password later without keeping it. */
export async function xHash(x: bigint): Promise<string> {
  return toHex(await sha256(utf8("obelin/mfa-x/v1|" + x.toString(16))));
}

const deviceKey = (serverUrl: string, accountId: string) => `${serverUrl}|${accountId}`;

export async function deviceToken(
  engine: Pick<Stores, "local">,
  serverUrl: string,
  accountId: string,
): Promise<string | undefined> {
  const map = (await engine.local.get("trusted-devices")) ?? {};
  const token = map[deviceKey(serverUrl, accountId)];
  return typeof token === "string" ? token : undefined;
}

/** Stores (or, with undefined, forgets) the device token for one server and account. */
export function rememberDevice(
  engine: DeviceTokenDeps,
  serverUrl: string,
  accountId: string,
  token: string | undefined,
): Promise<void> {
  return engine.exclusive(async () => {
    const map = { ...(await engine.local.get("trusted-devices")) };
    if (token === undefined) removeEntry(map, deviceKey(serverUrl, accountId));
    else map[deviceKey(serverUrl, accountId)] = token;
    await engine.local.set("trusted-devices", map);
  });
}

export async function mfaPending(engine: Pick<Stores, "session">): Promise<MfaPending | undefined> {
  return engine.session.get("mfa-pending");
}

/** A verified second factor for this server, e-mail and kind, usable once within two minutes. */
export async function takeVerified(
  engine: MfaSessionDeps,
  serverUrl: string,
  email: string,
  kind: MfaPending["kind"],
): Promise<MfaVerified | undefined> {
  const record = await engine.session.get("mfa-verified");
  if (record === undefined) return undefined;
  const fresh = engine.now() - record.at < VERIFIED_FOR_MS;
  const ours = record.serverUrl === serverUrl && record.email === email && record.kind === kind;
  if (fresh && !ours) return undefined;
  await engine.session.remove("mfa-verified");
  return fresh ? record : undefined;
}

async function pendingWith(engine: MfaDeps, mfaToken: string): Promise<MfaPending> {
  const pending = await mfaPending(engine);
  if (pending?.mfaToken !== mfaToken) throw new Error(EXPIRED);
  return pending;
}

async function restartable(engine: MfaDeps, e: unknown): Promise<void> {
  if (e instanceof ApiError && e.body.restart !== undefined && e.body.restart !== false) {
    await engine.session.remove("mfa-pending");
    throw new ApiError(401, EXPIRED, e.body);
  }
}

export async function sendMfaSms(engine: MfaDeps, mfaToken: string): Promise<string | null> {
  const pending = await pendingWith(engine, mfaToken);
  try {
    const answer = await engine.http({
      serverUrl: pending.serverUrl,
      path: "/v1/auth/mfa/sms",
      method: "POST",
      body: { mfaToken },
    });
    return typeof answer.phoneHint === "string" ? answer.phoneHint : null;
  } catch (e) {
    await restartable(engine, e);
    if (isApiStatus(e, 429))
      throw new ApiError(
        429,
        "Too many codes sent. Try again in a few minutes, or use another way to verify.",
        e.body,
      );
    if (e instanceof ApiError)
      throw new ApiError(
        e.status,
        "Couldn't send a text message. Use another way to verify.",
        e.body,
      );
    throw e;
  }
}

export async function completeMfa(
  engine: MfaDeps,
  mfaToken: string,
  method: string,
  code: string,
  trustDevice = true,
): Promise<void> {
  const pending = await pendingWith(engine, mfaToken);
  const body: Record<string, unknown> = { mfaToken, method, code: code.trim(), trustDevice };
  if (pending.deviceName !== undefined) body.deviceName = pending.deviceName;
  let answer;
  try {
    answer = await engine.http({
      serverUrl: pending.serverUrl,
      path: "/v1/auth/mfa/verify",
      method: "POST",
      body,
    });
  } catch (e) {
    await restartable(engine, e);
    if (isApiStatus(e, 401))
      throw new ApiError(401, "That code didn't work. Check it and try again.", e.body);
    if (isApiStatus(e, 429))
      throw new ApiError(429, "Too many attempts. Try again in a few minutes.", e.body);
    throw e;
  }
  const token = typeof answer.accessToken === "string" ? answer.accessToken : answer.recoveryToken;
  if (typeof token !== "string") throw new ApiError(502, NO_SESSION);
  const remembered =
    trustDevice && typeof answer.deviceToken === "string" ? answer.deviceToken : undefined;
  await rememberDevice(engine, pending.serverUrl, pending.accountId, remembered);
  const verified: MfaVerified = {
    ...pending,
    token,
    expiresAt: answer.expiresAt,
    at: engine.now(),
  };
  delete (verified as Partial<MfaPending>).mfaToken;
  delete (verified as Partial<MfaPending>).deviceName;
  await engine.session.set("mfa-verified", verified);
  await engine.session.remove("mfa-pending");
  if (pending.kind === "login") await engine.session.remove("mfa-needed");
  engine.emit();
}

export async function clearMfaSession(engine: Pick<Stores, "session">): Promise<void> {
  for (const key of ["mfa-pending", "mfa-verified", "mfa-needed"] as const)
    await engine.session.remove(key);
}

/** After a second-factor demand parked sync: sign in again and resume syncing. */
export async function reauthenticate(engine: ReauthenticateDeps): Promise<void> {
  const profile = await engine.requireProfile();
  if ((await engine.session.get("unlocked")) === undefined) throw new Error(LOCKED);
  if (profile.serverUrl === null) return;
  await engine.session.remove("mfa-needed");
  await engine.ensureToken();
  engine.clearSyncError();
  engine.emit();
  void engine.sync();
}
