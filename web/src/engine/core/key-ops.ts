import { createAccountMaterial, type AccountMaterial } from "../account/create-account-material";
import { deriveUnlockKeys, type UnlockKeys } from "../account/derive-unlock-keys";
import type { KdfParams } from "../account/kdf";
import type { Keyset } from "../account/keyset";
import { rekeyForPassword, type PasswordRekey } from "../account/rekey-for-password";

/** The password-derivation steps, replaceable so test suites can derive cheaply. */
export interface KeyOps {
  createAccountMaterial(email: string, password: string): Promise<AccountMaterial>;
  deriveUnlockKeys(
    password: string,
    secretKey: string,
    accountId: string,
    kdf: KdfParams,
  ): Promise<UnlockKeys>;
  rekeyForPassword(
    newPassword: string,
    secretKey: string,
    accountId: string,
    keyset: Pick<Keyset, "privateKey" | "symKey">,
  ): Promise<PasswordRekey>;
}

export const productionKeyOps: KeyOps = {
  createAccountMaterial: (email, password) => createAccountMaterial(email, password),
  deriveUnlockKeys,
  rekeyForPassword: (newPassword, secretKey, accountId, keyset) =>
    rekeyForPassword(newPassword, secretKey, accountId, keyset),
};
