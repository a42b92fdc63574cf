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
  return buildPasswordRekey(newPassword, secretKeyText, accountId, keyset, iterations);
}
