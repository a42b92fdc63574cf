import { ensureCryptoSelfTest } from "../crypto/self-test-gate";
import { type AccountMaterial, buildAccountMaterial } from "./account-material";
import { assertEngineIterations, KDF_ITERATIONS } from "./kdf";

export type { AccountMaterial };

export async function createAccountMaterial(
  email: string,
  password: string,
  iterations = KDF_ITERATIONS,
): Promise<AccountMaterial> {
  assertEngineIterations(iterations);
  // Keys made by broken cryptography could lock the user out for good.
  await ensureCryptoSelfTest();
  return buildAccountMaterial(email, password, iterations);
}
