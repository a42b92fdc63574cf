/**
 * Test-only entry points that derive with a low PBKDF2 count so suites run in
 * milliseconds. Nothing outside *.test.ts files and bench/ may import this folder;
 * engine-boundaries.test.ts enforces it.
 */
import { fromBase64Url } from "../crypto/encoding";
import { type AccountMaterial, buildAccountMaterial } from "../account/account-material";
import { KDF_ITERATIONS, type KdfParams } from "../account/kdf";
import type { Keyset } from "../account/keyset";
import { buildPasswordRekey, type PasswordRekey } from "../account/password-rekey";
import { derivePasswordKeys, type UnlockKeys } from "../account/password-keys";
import { parseSecretKey } from "../account/secret-key";

export const TEST_ITERATIONS = 1000;

export function createAccountMaterialForTest(
  email: string,
  password: string,
): Promise<AccountMaterial> {
  return buildAccountMaterial(email, password, TEST_ITERATIONS);
}

export function rekeyForPasswordForTest(
  newPassword: string,
  secretKeyText: string,
  accountId: string,
  keyset: Pick<Keyset, "privateKey" | "symKey">,
): Promise<PasswordRekey> {
  return buildPasswordRekey(newPassword, secretKeyText, accountId, keyset, TEST_ITERATIONS);
}

/** deriveUnlockKeys without the engine's floor on the iteration count. */
export function deriveUnlockKeysForTest(
  password: string,
  secretKeyText: string,
  accountId: string,
  kdf: KdfParams,
): Promise<UnlockKeys> {
  return derivePasswordKeys(
    password,
    parseSecretKey(secretKeyText),
    accountId,
    fromBase64Url(kdf.salt),
    kdf.iterations,
  );
}

/**
 * Key operations for engines under test: they derive with TEST_ITERATIONS but write and
 * accept records that state the production count, so a real server takes the accounts.
 */
export const fastKeyOps = {
  async createAccountMaterial(email: string, password: string): Promise<AccountMaterial> {
    const material = await buildAccountMaterial(email, password, TEST_ITERATIONS);
    material.account.kdf.iterations = KDF_ITERATIONS;
    return material;
  },
  deriveUnlockKeys(
    password: string,
    secretKeyText: string,
    accountId: string,
    kdf: KdfParams,
  ): Promise<UnlockKeys> {
    return deriveUnlockKeysForTest(password, secretKeyText, accountId, {
      ...kdf,
      iterations: TEST_ITERATIONS,
    });
  },
  async rekeyForPassword(
    newPassword: string,
    secretKeyText: string,
    accountId: string,
    keyset: Pick<Keyset, "privateKey" | "symKey">,
  ): Promise<PasswordRekey> {
    const rekey = await buildPasswordRekey(
      newPassword,
      secretKeyText,
      accountId,
      keyset,
      TEST_ITERATIONS,
    );
    rekey.kdf.iterations = KDF_ITERATIONS;
    return rekey;
  },
};
