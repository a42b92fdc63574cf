import { ApiError } from "../api/api-error";
import type { HttpRequest } from "../api/http";
import type { Announce, Clock, Exclusive, Server, Stores } from "../core/capabilities";
import { LOCKED, PASSWORD_CHANGED_ELSEWHERE, VERIFY_TO_SYNC } from "../core/texts";
import { srpXFromHex } from "../crypto/srp-client";
import { MfaRequiredError } from "./mfa-error";
import { srpLogin } from "./srp-login";

/** Requests on the account's behalf: the access token is fetched, kept and renewed here. */
export interface Authenticated {
  /** Keeps the access token for the unlocked session; a lock in between drops it. */
  setSessionToken(token: string | null): Promise<void>;
  ensureToken(): Promise<string>;
  /** Runs `op` with the token; after a 401, once more with a fresh one. */
  withAuthRetry<T>(op: (token: string) => Promise<T>): Promise<T>;
  /** An authenticated call; with a login exponent, first a fresh sign-in proving the password was just typed. */
  request(
    path: string,
    method?: string,
    body?: unknown,
    loginX?: bigint,
    timeoutMs?: number,
  ): Promise<Record<string, unknown>>;
}

export type AuthDeps = Stores & Exclusive & Announce & Clock & Server;

// The composed engine answers `Authenticated` with these, passing itself, so each step goes
// through the engine's own methods.

export async function setSessionToken(
  engine: Pick<Stores, "session">,
  token: string | null,
): Promise<void> {
  if ((await engine.session.get("unlocked")) === undefined) throw new Error(LOCKED);
  if (token === null) await engine.session.remove("token");
  else await engine.session.set("token", token);
}

export async function ensureToken(
  engine: AuthDeps & Pick<Authenticated, "setSessionToken">,
): Promise<string> {
  const profile = await engine.requireProfile();
  const session = await engine.requireSession();
  const held = await engine.session.get("token");
  if (held) return held;
  if ((await engine.session.get("mfa-needed")) === true) throw new ApiError(428, VERIFY_TO_SYNC);
  const x = srpXFromHex(session.x);
  let token: string;
  try {
    const result = await srpLogin(engine, profile.serverUrl, profile.email, (_accountId, kdf) => {
      if (kdf.salt !== profile.server.kdf.salt) throw new ApiError(409, PASSWORD_CHANGED_ELSEWHERE);
      return x;
    });
    token = result.token;
  } catch (e) {
    if (e instanceof MfaRequiredError) {
      await engine.session.set("mfa-needed", true);
      engine.emit();
    }
    throw e;
  }
  await engine.setSessionToken(token);
  return token;
}

export async function withAuthRetry<T>(
  engine: Pick<Authenticated, "ensureToken" | "setSessionToken">,
  op: (token: string) => Promise<T>,
): Promise<T> {
  try {
    return await op(await engine.ensureToken());
  } catch (e) {
    if (!(e instanceof ApiError) || e.status !== 401) throw e;
    await engine.setSessionToken(null);
    return op(await engine.ensureToken());
  }
}

export async function request(
  engine: AuthDeps & Pick<Authenticated, "withAuthRetry" | "setSessionToken">,
  path: string,
  method = "GET",
  body?: unknown,
  loginX?: bigint,
  timeoutMs?: number,
): Promise<Record<string, unknown>> {
  const profile = await engine.requireProfile();
  await engine.requireSession();
  const base: HttpRequest = { serverUrl: profile.serverUrl, path, method, body };
  if (timeoutMs !== undefined) base.timeoutMs = timeoutMs;
  if (loginX === undefined) return engine.withAuthRetry((token) => engine.http({ ...base, token }));
  const fresh = await srpLogin(engine, profile.serverUrl, profile.email, () => loginX);
  const old = await engine.session.get("token");
  if (old && old !== fresh.token) {
    engine
      .http({ serverUrl: profile.serverUrl, path: "/v1/auth/logout", method: "POST", token: old })
      .catch(() => undefined);
  }
  await engine.setSessionToken(fresh.token);
  return engine.http({ ...base, token: fresh.token });
}
