import { toBase64Url } from "../crypto/encoding";
import { generateP256KeyPair, randomBytes, randomUuid } from "../crypto/primitives";
import { memberEntry } from "../records/member-entry";
import { sealVaultName } from "../records/vault-name";
import { wrapVaultKey } from "../records/vault-key-wrap";
import { KDF_ALGO, type KdfParams } from "./kdf";
import { type AccountRecord, sealKeyset, type UnlockedKeyset } from "./keyset";
import { derivePasswordKeys } from "./password-keys";
import { generateSecretKey, SECRET_KEY_VERSION } from "./secret-key";
import { srpRegistration, type SrpRegistration } from "./srp-registration";

export interface AccountMaterial {
  account: AccountRecord;
  firstVault: { vaultId: string; encName: string; encVaultKey: string };
  srp: SrpRegistration;
  srpX: bigint;
  secretKey: string;
  keyset: UnlockedKeyset;
}

export const FIRST_VAULT_NAME = "Personal";

/** Everything a new account needs, for any iteration count; callers check the count. */
export async function buildAccountMaterial(
  email: string,
  password: string,
  iterations: number,
): Promise<AccountMaterial> {
  const accountId = randomUuid();
  const secretKey = generateSecretKey();
  const salt = randomBytes(16);
  const kdf: KdfParams = { algo: KDF_ALGO, iterations, salt: toBase64Url(salt) };
  const { auk, x } = await derivePasswordKeys(
    password,
    secretKey.bytes,
    accountId,
    salt,
    iterations,
  );

  const pair = await generateP256KeyPair();
  const symKey = randomBytes(32);
  const encKeyset = toBase64Url(
    await sealKeyset(auk, accountId, { privateKey: pair.privateKey, symKey }),
  );

  const vaultKey = randomBytes(32);
  const vaultId = randomUuid();
  const ownEntry = await memberEntry(accountId, pair.publicKey);
  const encName = await sealVaultName(vaultKey, vaultId, {
    name: FIRST_VAULT_NAME,
    members: [ownEntry],
  });
  const encVaultKey = await wrapVaultKey({
    symKey,
    vaultKey,
    vaultId,
    accountId,
    keyVersion: 1,
    origin: "created",
    primary: true,
  });
  vaultKey.fill(0);

  return {
    account: {
      accountId,
      email: email.trim().toLowerCase(),
      kdf,
      secretKeyVersion: SECRET_KEY_VERSION,
      encKeyset,
      publicKey: toBase64Url(pair.publicKey),
    },
    firstVault: { vaultId, encName, encVaultKey },
    srp: srpRegistration(kdf.salt, x),
    srpX: x,
    secretKey: secretKey.text,
    keyset: { accountId, auk, privateKey: pair.privateKey, publicKey: pair.publicKey, symKey },
  };
}
