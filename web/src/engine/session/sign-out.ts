import type {
  Stores,
  BinaryStores,
  Exclusive,
  Announce,
  Server,
  Decrypted,
} from "../core/capabilities";
import type { SyncControl } from "../sync/sync-state";
import type { SnapshotControl } from "../items/decrypted-snapshot";
import { clearSessionKeys, localClearing } from "../store/keys";
import { deviceToken, rememberDevice } from "./mfa";

/** What these operations use of the engine. */
export type SignOutDeps = Stores &
  BinaryStores &
  Exclusive &
  Announce &
  Server &
  Decrypted &
  SyncControl &
  SnapshotControl;

/** Forgets the account on this device; settings and other accounts' device tokens stay. */
export async function signOutLocally(engine: SignOutDeps): Promise<void> {
  await engine.files?.clear();
  await engine.forgetSnapshot();
  await engine.exclusive(() => engine.local.setMany(localClearing("sign-out")));
  await clearSessionKeys(engine.session, "sign-out");
  engine.decrypted.clear();
  engine.clearSyncError();
  engine.emit();
}

export async function signOut(engine: SignOutDeps): Promise<void> {
  const profile = await engine.loadProfile();
  if (profile?.serverUrl != null) {
    const token = (await engine.session.get("token")) ?? null;
    const trusted = await deviceToken(engine, profile.serverUrl, profile.accountId);
    const body = trusted === undefined ? {} : { deviceToken: trusted };
    await engine
      .http({ serverUrl: profile.serverUrl, path: "/v1/auth/logout", method: "POST", body, token })
      .catch(() => undefined);
    await rememberDevice(engine, profile.serverUrl, profile.accountId, undefined);
  }
  await signOutLocally(engine);
}
