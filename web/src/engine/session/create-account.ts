import { ApiError } from "../api/api-error";
import { isApiStatus } from "../api/http";
import { normalizeServerUrl } from "../api/server-url";
import { toBase64Url } from "../crypto/encoding";
import type { Announce, Clock, Server, Derivation } from "../core/capabilities";
import { NO_SESSION } from "../core/texts";
import { openWrap } from "../core/vault-keys";
import {
  cleanEmail,
  createdVaultTrust,
  DEFAULT_DEVICE_NAME,
  installAccount,
  type AccountSetupDeps,
} from "./account-setup";

/** What these operations use of the engine. */
export type CreateAccountDeps = Announce & Clock & Server & Derivation & AccountSetupDeps;

export interface CreateAccountInput {
  serverUrl: string | null;
  email: string;
  password: string;
  googleProof?: string;
  termsAccepted?: boolean;
  termsVersion?: string;
  deviceName?: string;
}

/** Makes a new account (local-only without a server address) and answers its Secret Key, to be shown once. */
export async function createAccount(
  engine: CreateAccountDeps,
  input: CreateAccountInput,
): Promise<string> {
  const serverUrl =
    input.serverUrl !== null && input.serverUrl.trim() !== ""
      ? normalizeServerUrl(input.serverUrl)
      : null;
  const email = cleanEmail(input.email);
  const material = await engine.keyOps.createAccountMaterial(email, input.password);

  let token: string | null = null;
  if (serverUrl !== null) {
    const body: Record<string, unknown> = {
      account: material.account,
      firstVault: material.firstVault,
      srp: material.srp,
      deviceName: input.deviceName ?? DEFAULT_DEVICE_NAME,
    };
    if (input.googleProof !== undefined) body.googleProof = input.googleProof;
    if (input.termsAccepted === true) {
      body.termsAccepted = true;
      if (input.termsVersion !== undefined) body.termsVersion = input.termsVersion;
    }
    let answer;
    try {
      answer = await engine.http({ serverUrl, path: "/v1/account", method: "POST", body });
    } catch (e) {
      if (isApiStatus(e, 409)) throw new ApiError(409, "That email already has an account", e.body);
      throw e;
    }
    if (typeof answer.accessToken !== "string") throw new ApiError(502, NO_SESSION);
    token = answer.accessToken;
  }

  const { keyset, account, firstVault } = material;
  const opened = await openWrap(
    keyset.symKey,
    { id: firstVault.vaultId, encVaultKey: firstVault.encVaultKey },
    account.accountId,
  );
  await installAccount(engine, {
    profile: {
      serverUrl,
      email,
      accountId: account.accountId,
      secretKey: material.secretKey,
      server: account,
      deviceName: input.deviceName ?? null,
    },
    cache: {
      cursor: 0,
      vaults: [
        {
          id: firstVault.vaultId,
          encName: firstVault.encName,
          encVaultKey: firstVault.encVaultKey,
          role: "manager",
        },
      ],
      items: {},
    },
    trust: {
      [firstVault.vaultId]: await createdVaultTrust(opened, account.accountId, keyset.publicKey),
    },
    lastSync: serverUrl === null ? null : new Date(engine.now()).toISOString(),
    keyset,
    vaultKeys: { [firstVault.vaultId]: toBase64Url(opened.wrap.key) },
    token,
    x: material.srpX,
  });
  engine.emit();
  return material.secretKey;
}
