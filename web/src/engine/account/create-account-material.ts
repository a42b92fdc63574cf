import { type AccountMaterial, buildAccountMaterial } from "./account-material";
import { assertEngineIterations, KDF_ITERATIONS } from "./kdf";

export type { AccountMaterial };

export async function createAccountMaterial(email: string, password: string, iterations = KDF_ITERATIONS): Promise<AccountMaterial> {
  assertEngineIterations(iterations);
  return buildAccountMaterial(email, password, iterations);
}
