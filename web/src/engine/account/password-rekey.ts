import { toBase64Url } from "../crypto/encoding";
import { randomBytes } from "../crypto/primitives";
import { KDF_ALGO, type KdfParams } from "./kdf";
import { type Keyset, sealKeyset } from "./keyset";
import { derivePasswordKeys } from "./password-keys";
import { parseSecretKey } from "./secret-key";
import { srpRegistration, type SrpRegistration } from "./srp-registration";

export interface PasswordRekey {
  kdf: KdfParams;
  encKeyset: string;
  srp: SrpRegistration;
  x: bigint;
}

/** New password, same Secret Key and keyset, for any iteration count; callers check the count. */
export async function buildPasswordRekey(
  newPassword: string,
  secretKeyText: string,
  accountId: string,
  keyset: Pick<Keyset, "privateKey" | "symKey">,
  iterations: number,
): Promise<PasswordRekey> {
  const secretKey = parseSecretKey(secretKeyText);
  const salt = randomBytes(16);
  const kdf: KdfParams = { algo: KDF_ALGO, iterations, salt: toBase64Url(salt) };
  const { auk, x } = await derivePasswordKeys(newPassword, secretKey, accountId, salt, iterations);
  secretKey.fill(0);
  const encKeyset = toBase64Url(await sealKeyset(auk, accountId, keyset));
  return { kdf, encKeyset, srp: srpRegistration(kdf.salt, x), x };
}
