import { fromBase64Url } from "../crypto/encoding";
import { ensureCryptoSelfTest } from "../crypto/self-test-gate";
import { checkKdf, type KdfParams } from "./kdf";
import { derivePasswordKeys, type UnlockKeys } from "./password-keys";
import { parseSecretKey } from "./secret-key";

export type { UnlockKeys };

/** The keys that open an account, from what the user holds. */
export async function deriveUnlockKeys(
  password: string,
  secretKeyText: string,
  accountId: string,
  kdf: KdfParams,
): Promise<UnlockKeys> {
  const secretKey = parseSecretKey(secretKeyText);
  // A count below the engine's own would make the password cheaper to guess.
  checkKdf(kdf);
  await ensureCryptoSelfTest();
  try {
    return await derivePasswordKeys(
      password,
      secretKey,
      accountId,
      fromBase64Url(kdf.salt),
      kdf.iterations,
    );
  } finally {
    secretKey.fill(0);
  }
}
