import { ensureCryptoSelfTest } from "../crypto/self-test-gate";
import { assertEngineIterations, KDF_ITERATIONS } from "./kdf";
import type { Keyset } from "./keyset";
import { buildPasswordRekey, type PasswordRekey } from "./password-rekey";

export type { PasswordRekey };

export async function rekeyForPassword(
  newPassword: string,
  secretKeyText: string,
  accountId: string,
  keyset: Pick<Keyset, "privateKey" | "symKey">,
  iterations = KDF_ITERATIONS,
): Promise<PasswordRekey> {
  assertEngineIterations(iterations);
  await ensureCryptoSelfTest();
  return buildPasswordRekey(newPassword, secretKeyText, accountId, keyset, iterations);
}
