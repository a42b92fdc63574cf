import type { Engine } from "../core/engine";
import type { UnlockedSession } from "../store/records";
import { clearMfaSession, deviceToken, rememberDevice } from "./mfa";

const ACCOUNT_KEYS = ["profile", "cache", "outbox", "meta", "vault-trust", "contacts"];

/** Forgets the account on this device; settings and other accounts' device tokens stay. */
export async function signOutLocally(engine: Engine): Promise<void> {
  await clearMfaSession(engine);
  await engine.files?.clear();
  await engine.forgetSnapshot();
  await engine.exclusive(async () => {
    for (const key of ACCOUNT_KEYS) await engine.local.remove(key);
  });
  await engine.session.remove("unlocked");
  await engine.session.remove("token");
  engine.decrypted.clear();
  engine.syncError = null;
  engine.emit();
}

export async function signOut(engine: Engine): Promise<void> {
  const profile = await engine.loadProfile();
  if (profile?.serverUrl != null) {
    const session = await engine.session.get<UnlockedSession>("unlocked");
    const token = session?.token ?? (await engine.session.get<string>("token")) ?? null;
    const trusted = await deviceToken(engine, profile.serverUrl, profile.accountId);
    const body = trusted === undefined ? {} : { deviceToken: trusted };
    await engine.http({ serverUrl: profile.serverUrl, path: "/v1/auth/logout", method: "POST", body, token }).catch(() => undefined);
    await rememberDevice(engine, profile.serverUrl, profile.accountId, undefined);
  }
  await signOutLocally(engine);
}
