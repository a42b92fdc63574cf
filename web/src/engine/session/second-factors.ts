import { ApiError } from "../api/api-error";
import { isApiStatus } from "../api/http";
import type { Stores, Announce } from "../core/capabilities";
import type { Authenticated } from "./auth";
import type { Profile } from "../store/records";
import { deviceToken, rememberDevice, type DeviceTokenDeps } from "./mfa";
import { loginExponent, type PasswordOpsDeps } from "./password-ops";

/** What these operations use of the engine. */
export type SecondFactorsDeps = Stores &
  Announce &
  Authenticated &
  PasswordOpsDeps &
  DeviceTokenDeps;

const NOT_SYNCING =
  "Two-step verification protects signing in to your sync server. Turn on sync first.";

export interface MfaStatus {
  synced: boolean;
  enabled: boolean;
  totp: boolean;
  sms: boolean;
  phoneHint: string | null;
  backupCodesLeft: number;
  trustedDevices: number;
  smsAvailable: boolean;
  thisDeviceTrusted: boolean;
}

async function syncingProfile(engine: SecondFactorsDeps): Promise<Profile & { serverUrl: string }> {
  const profile = await engine.requireProfile();
  if (profile.serverUrl === null) throw new Error(NOT_SYNCING);
  return profile as Profile & { serverUrl: string };
}

async function statusFrom(
  engine: SecondFactorsDeps,
  profile: Profile & { serverUrl: string },
  answer: Record<string, unknown>,
): Promise<MfaStatus> {
  const enabled = answer.enabled === true;
  const number = (v: unknown) => (typeof v === "number" ? v : 0);
  return {
    synced: true,
    enabled,
    totp: answer.totp === true,
    sms: answer.sms === true,
    phoneHint: typeof answer.phoneHint === "string" ? answer.phoneHint : null,
    backupCodesLeft: number(answer.backupCodesLeft),
    trustedDevices: number(answer.trustedDevices),
    smsAvailable: answer.smsAvailable === true,
    thisDeviceTrusted:
      enabled && (await deviceToken(engine, profile.serverUrl, profile.accountId)) !== undefined,
  };
}

export async function mfaStatus(engine: SecondFactorsDeps): Promise<MfaStatus> {
  const profile = await engine.requireProfile();
  if (profile.serverUrl === null) {
    return {
      synced: false,
      enabled: false,
      totp: false,
      sms: false,
      phoneHint: null,
      backupCodesLeft: 0,
      trustedDevices: 0,
      smsAvailable: false,
      thisDeviceTrusted: false,
    };
  }
  const syncing = await syncingProfile(engine);
  return statusFrom(engine, syncing, await engine.request("/v1/account/mfa"));
}

async function fresh(
  engine: SecondFactorsDeps,
  password: string,
  path: string,
  method: string,
  body: unknown = {},
) {
  await syncingProfile(engine);
  const x = await loginExponent(engine, password);
  return engine.request(path, method, body, x);
}

export async function beginTotpSetup(
  engine: SecondFactorsDeps,
  password: string,
): Promise<{ secret: string; uri: string }> {
  const answer = await fresh(engine, password, "/v1/account/mfa/totp/begin", "POST");
  return { secret: String(answer.secret), uri: String(answer.uri) };
}

export async function beginSmsSetup(
  engine: SecondFactorsDeps,
  password: string,
  phone: string,
): Promise<Record<string, unknown>> {
  try {
    return await fresh(engine, password, "/v1/account/mfa/sms/begin", "POST", { phone });
  } catch (e) {
    if (isApiStatus(e, 429))
      throw new ApiError(429, "Too many codes sent. Try again in a few minutes.", e.body);
    throw e;
  }
}

async function confirmSetup(
  engine: SecondFactorsDeps,
  method: "totp" | "sms",
  code: string,
  trustDevice: boolean,
) {
  const profile = await syncingProfile(engine);
  let answer;
  try {
    answer = await engine.request(`/v1/account/mfa/${method}/confirm`, "POST", {
      code: code.trim(),
      trustDevice,
      deviceName: profile.deviceName,
    });
  } catch (e) {
    if (isApiStatus(e, 403)) throw new ApiError(403, "That took too long. Start again.", e.body);
    if (isApiStatus(e, 429))
      throw new ApiError(429, "Too many attempts. Start again in a few minutes.", e.body);
    if (isApiStatus(e, 400) && e.message.includes("code"))
      throw new ApiError(400, "That code didn't work. Check it and try again.", e.body);
    throw e;
  }
  if (typeof answer.deviceToken === "string")
    await rememberDevice(engine, profile.serverUrl, profile.accountId, answer.deviceToken);
  const backupCodes = Array.isArray(answer.backupCodes)
    ? answer.backupCodes.filter((c): c is string => typeof c === "string")
    : null;
  const status = await mfaStatus(engine);
  engine.emit();
  return { status, backupCodes };
}

export const confirmTotpSetup = (engine: SecondFactorsDeps, code: string, trustDevice = true) =>
  confirmSetup(engine, "totp", code, trustDevice);
export const confirmSmsSetup = (engine: SecondFactorsDeps, code: string, trustDevice = true) =>
  confirmSetup(engine, "sms", code, trustDevice);

export async function disableMfaMethod(
  engine: SecondFactorsDeps,
  password: string,
  method: string,
): Promise<MfaStatus> {
  const profile = await syncingProfile(engine);
  const answer = await fresh(
    engine,
    password,
    `/v1/account/mfa/${encodeURIComponent(method)}`,
    "DELETE",
  );
  const status = await statusFrom(engine, profile, answer);
  if (!status.enabled)
    await rememberDevice(engine, profile.serverUrl, profile.accountId, undefined);
  engine.emit();
  return status;
}

export async function regenerateBackupCodes(
  engine: SecondFactorsDeps,
  password: string,
): Promise<{ backupCodes: string[]; status: MfaStatus }> {
  const answer = await fresh(engine, password, "/v1/account/mfa/backup-codes", "POST");
  const backupCodes = Array.isArray(answer.backupCodes)
    ? answer.backupCodes.filter((c): c is string => typeof c === "string")
    : [];
  const status = await mfaStatus(engine);
  engine.emit();
  return { backupCodes, status };
}

export async function listDevices(
  engine: SecondFactorsDeps,
): Promise<{ sessions: unknown[]; trusted: unknown[] }> {
  await syncingProfile(engine);
  const answer = await engine.request("/v1/account/devices");
  return {
    sessions: Array.isArray(answer.sessions) ? answer.sessions : [],
    trusted: Array.isArray(answer.trusted) ? answer.trusted : [],
  };
}

export async function revokeDevice(engine: SecondFactorsDeps, id: string): Promise<void> {
  await syncingProfile(engine);
  await engine.request(`/v1/account/devices/${encodeURIComponent(id)}`, "DELETE");
  engine.emit();
}

export async function signOutOtherDevices(engine: SecondFactorsDeps): Promise<void> {
  const profile = await syncingProfile(engine);
  const token = await deviceToken(engine, profile.serverUrl, profile.accountId);
  await engine.request(
    "/v1/account/devices/sign-out-others",
    "POST",
    token === undefined ? {} : { deviceToken: token },
  );
  engine.emit();
}
