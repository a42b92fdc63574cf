import { ApiError, UNSAFE_SERVER_STATUS } from "../api/api-error";
import { normalizeServerUrl } from "../api/server-url";
import { openKeyset } from "../account/keyset";
import type { Announce, Server, Derivation } from "../core/capabilities";
import type { SyncControl } from "../sync/sync-state";
import { accountRecordFrom } from "../session/unlock";
import { installAccount, type AccountSetupDeps } from "./account-setup";
import { srpLogin, type SrpLoginDeps } from "./srp-login";

/** What these operations use of the engine. */
export type SignInDeps = Announce &
  Server &
  Derivation &
  SyncControl &
  SrpLoginDeps &
  AccountSetupDeps;

export interface SignInInput {
  serverUrl: string;
  email: string;
  secretKey: string;
  password: string;
  deviceName?: string;
  googleProof?: string;
}

/** Signs in on a new device and resolves after the first sync has fetched the vaults and items. */
export async function signIn(engine: SignInDeps, input: SignInInput): Promise<void> {
  const serverUrl = normalizeServerUrl(input.serverUrl);
  const email = input.email.trim().toLowerCase();
  const secretKey = input.secretKey.trim().toUpperCase();
  let auk: CryptoKey | undefined;
  let x = 0n;
  const login = await srpLogin(
    engine,
    serverUrl,
    email,
    async (accountId, kdf) => {
      try {
        const keys = await engine.keyOps.deriveUnlockKeys(
          input.password,
          secretKey,
          accountId,
          kdf,
        );
        auk = keys.auk;
        x = keys.x;
        return keys.x;
      } catch (e) {
        if (e instanceof Error && e.message === "Invalid Secret Key")
          throw new ApiError(400, "That Secret Key isn't valid");
        throw e;
      }
    },
    input.deviceName,
  );
  const account = accountRecordFrom(
    await engine.http({ serverUrl, path: "/v1/account", token: login.token }),
  );
  if (account.accountId !== login.accountId)
    throw new ApiError(UNSAFE_SERVER_STATUS, "The server returned a different account");
  engine.checkKdf(account.kdf);
  if (auk === undefined)
    throw new ApiError(UNSAFE_SERVER_STATUS, "The server sent an unexpected answer");
  const keyset = await openKeyset(auk, account);
  if (input.googleProof !== undefined) {
    await engine.http({
      serverUrl,
      path: "/v1/auth/google/link",
      method: "POST",
      body: { googleProof: input.googleProof },
      token: login.token,
    });
  }
  await installAccount(engine, {
    profile: {
      serverUrl,
      email,
      accountId: account.accountId,
      secretKey,
      server: account,
      deviceName: input.deviceName ?? null,
    },
    cache: { cursor: 0, vaults: [], items: {} },
    trust: {},
    lastSync: null,
    keyset,
    vaultKeys: {},
    token: login.token,
    x,
  });
  engine.emit();
  await engine.sync();
}
