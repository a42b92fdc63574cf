import { openKeyset, type UnlockedKeyset } from "../account/keyset";
import { fromBase64Url } from "../crypto/encoding";
import { ensureCryptoSelfTest } from "../crypto/self-test-gate";
import { srpXFromHex, srpXToHex } from "../crypto/srp-client";
import type { Stores, Exclusive, Announce, Server, Derivation } from "../core/capabilities";
import { WRONG_PASSWORD } from "../core/texts";
import type { Profile } from "../store/records";
import { rememberDevice } from "./mfa";
import { signOutLocally, type SignOutDeps } from "./sign-out";
import { srpLogin, type SrpLoginDeps } from "./srp-login";

/** What these operations use of the engine. */
export type PasswordOpsDeps = Stores &
  Exclusive &
  Announce &
  Server &
  Derivation &
  SrpLoginDeps &
  SignOutDeps;

interface Checked {
  profile: Profile;
  keyset: UnlockedKeyset;
  x: bigint;
}

/** Derives from the typed password and opens the keyset offline; one derivation per action. */
async function checkPassword(
  engine: PasswordOpsDeps,
  password: string,
  wrong = WRONG_PASSWORD,
): Promise<Checked> {
  await ensureCryptoSelfTest();
  const profile = await engine.requireProfile();
  await engine.requireSession();
  try {
    const { auk, x } = await engine.keyOps.deriveUnlockKeys(
      password,
      profile.secretKey,
      profile.accountId,
      profile.server.kdf,
    );
    return { profile, keyset: await openKeyset(auk, profile.server), x };
  } catch (e) {
    throw new Error(wrong, { cause: e });
  }
}

/** The SRP value of a just-typed password, for a fresh sign-in. */
export async function loginExponent(engine: PasswordOpsDeps, password: string): Promise<bigint> {
  return (await checkPassword(engine, password)).x;
}

export async function revealSecretKey(engine: PasswordOpsDeps, password: string): Promise<string> {
  return (await checkPassword(engine, password)).profile.secretKey;
}

export async function changePassword(
  engine: PasswordOpsDeps,
  current: string,
  next: string,
): Promise<void> {
  const { profile } = await checkPassword(engine, current, "Current master password is wrong");
  const session = await engine.requireSession();
  const keyset = {
    privateKey: fromBase64Url(session.privateKey),
    symKey: fromBase64Url(session.symKey),
  };
  const rekey = await engine.keyOps.rekeyForPassword(
    next,
    profile.secretKey,
    profile.accountId,
    keyset,
  );
  let token = (await engine.session.get("token")) ?? null;
  if (profile.serverUrl !== null) {
    const oldX = srpXFromHex(session.x);
    const fresh = await srpLogin(engine, profile.serverUrl, profile.email, () => oldX);
    await engine.http({
      serverUrl: profile.serverUrl,
      path: "/v1/account/password",
      method: "POST",
      body: { kdf: rekey.kdf, encKeyset: rekey.encKeyset, srp: rekey.srp },
      token: fresh.token,
    });
    token = fresh.token;
  }
  await engine.exclusive(async () => {
    const latest = await engine.requireProfile();
    await engine.local.set("profile", {
      ...latest,
      server: { ...latest.server, kdf: rekey.kdf, encKeyset: rekey.encKeyset },
    });
    const unlocked = await engine.requireSession();
    await engine.session.set("unlocked", { ...unlocked, x: srpXToHex(rekey.x) });
    if (token !== null) await engine.session.set("token", token);
  });
  engine.emit();
}

export async function deleteAccount(engine: PasswordOpsDeps, password: string): Promise<void> {
  const { profile, x } = await checkPassword(engine, password);
  if (profile.serverUrl !== null) {
    const fresh = await srpLogin(engine, profile.serverUrl, profile.email, () => x);
    await engine.http({
      serverUrl: profile.serverUrl,
      path: "/v1/account",
      method: "DELETE",
      body: {},
      token: fresh.token,
    });
    await rememberDevice(engine, profile.serverUrl, profile.accountId, undefined);
  }
  await signOutLocally(engine);
}
