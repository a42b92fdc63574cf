import { ApiError, UNSAFE_SERVER_STATUS } from "../api/api-error";
import { isApiStatus, LOCAL_ONLY } from "../api/http";
import type { KdfParams } from "../account/kdf";
import { constantTimeEqual } from "../crypto/constant-time";
import { fromBase64Url, toBase64Url } from "../crypto/encoding";
import { srpClientProof, srpClientStart } from "../crypto/srp-client";
import type { Clock, Server, Stores } from "../core/capabilities";
import { NO_SESSION, UNEXPECTED_ANSWER } from "../core/texts";
import { MfaRequiredError, mfaDemand } from "./mfa-error";
import { deviceToken, takeVerified, xHash, type MfaPending } from "./mfa";

/** What these operations use of the engine. */
export type SrpLoginDeps = Stores & Server & Clock;

/** Receives what the server says about the account and answers the SRP value x; may refuse by throwing. */
export type XCallback = (accountId: string, kdf: KdfParams) => bigint | Promise<bigint>;

export interface SrpLoginResult {
  token: string;
  accountId: string;
  kdf: KdfParams;
}

async function post(engine: SrpLoginDeps, serverUrl: string, path: string, body: unknown) {
  return engine.http({ serverUrl, path, method: "POST", body });
}

async function start(engine: SrpLoginDeps, serverUrl: string, email: string, A: Uint8Array) {
  try {
    return await post(engine, serverUrl, "/v1/auth/srp/start", { email, A: toBase64Url(A) });
  } catch (e) {
    if (isApiStatus(e, 404))
      throw new ApiError(404, "No account with that email on this server", e.body);
    if (isApiStatus(e, 429))
      throw new ApiError(429, "Too many attempts. Try again in a few minutes.", e.body);
    throw e;
  }
}

/** Proves the password and Secret Key without sending either; the server must prove itself back (M2) first. */
export async function srpLogin(
  engine: SrpLoginDeps,
  serverUrl: string | null,
  email: string,
  callback: XCallback,
  deviceName?: string,
): Promise<SrpLoginResult> {
  if (serverUrl === null) throw new Error(LOCAL_ONLY);
  const verified = await takeVerified(engine, serverUrl, email, "login");
  if (verified?.kdf !== undefined) {
    const x = await callback(verified.accountId, verified.kdf);
    if ((await xHash(x)) === verified.xHash)
      return { token: verified.token, accountId: verified.accountId, kdf: verified.kdf };
  }

  const { a, A } = srpClientStart();
  const challenge = await start(engine, serverUrl, email, A);
  engine.checkKdf(challenge.kdf);
  const { accountId, srpSalt, B, challengeId } = challenge;
  if (typeof accountId !== "string" || typeof srpSalt !== "string" || typeof B !== "string") {
    throw new ApiError(UNSAFE_SERVER_STATUS, UNEXPECTED_ANSWER);
  }
  const kdf = challenge.kdf;
  const x = await callback(accountId, kdf);
  let proof;
  try {
    proof = await srpClientProof({
      a,
      x,
      A,
      B: fromBase64Url(B),
      identity: accountId,
      salt: fromBase64Url(srpSalt),
    });
  } catch {
    throw new ApiError(UNSAFE_SERVER_STATUS, UNEXPECTED_ANSWER);
  }

  const profile = await engine.loadProfile();
  const name = deviceName ?? profile?.deviceName ?? undefined;
  const body: Record<string, unknown> = { challengeId, M1: toBase64Url(proof.M1) };
  const trusted = await deviceToken(engine, serverUrl, accountId);
  if (trusted !== undefined) body.deviceToken = trusted;
  if (name) body.deviceName = name;
  let finish;
  try {
    finish = await post(engine, serverUrl, "/v1/auth/srp/finish", body);
  } catch (e) {
    if (isApiStatus(e, 401)) throw new ApiError(401, "Wrong master password or Secret Key", e.body);
    throw e;
  }

  // Nothing else in the answer counts until the server has shown it knows the verifier.
  let serverM2: Uint8Array | null = null;
  try {
    if (typeof finish.M2 === "string") serverM2 = fromBase64Url(finish.M2);
  } catch {
    serverM2 = null;
  }
  if (serverM2 === null || !constantTimeEqual(serverM2, proof.M2)) {
    throw new ApiError(UNSAFE_SERVER_STATUS, "The server could not prove its identity");
  }

  if (finish.mfaRequired === true && typeof finish.mfaToken === "string") {
    const pending: MfaPending = {
      mfaToken: finish.mfaToken,
      kind: "login",
      serverUrl,
      email,
      accountId,
      kdf,
      xHash: await xHash(x),
    };
    if (name) pending.deviceName = name;
    await engine.session.set("mfa-pending", pending);
    throw new MfaRequiredError(mfaDemand(finish.mfaToken, finish.methods, finish.phoneHint));
  }
  if (typeof finish.accessToken !== "string") throw new ApiError(502, NO_SESSION);
  return { token: finish.accessToken, accountId, kdf };
}
