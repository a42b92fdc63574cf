/**
 * The vault engine's key, record and generator operations. Low-iteration test entry
 * points live in testing/ and are deliberately not exported here.
 */
export { ApiError, UNSAFE_SERVER_STATUS } from "./api/api-error";
export { createAccountMaterial, type AccountMaterial } from "./account/create-account-material";
export { deriveUnlockKeys, type UnlockKeys } from "./account/derive-unlock-keys";
export { checkKdf, KDF_ALGO, KDF_ITERATIONS, KDF_MAX_ITERATIONS, type KdfParams } from "./account/kdf";
export { openKeyset, sealKeyset, type AccountRecord, type Keyset, type UnlockedKeyset } from "./account/keyset";
export { rekeyForPassword, type PasswordRekey } from "./account/rekey-for-password";
export { formatSecretKey, generateSecretKey, parseSecretKey, SECRET_KEY_VERSION } from "./account/secret-key";
export type { SrpRegistration } from "./account/srp-registration";
export { constantTimeEqual } from "./crypto/constant-time";
export { fromBase64Url, toBase64Url } from "./crypto/encoding";
export { openSymmetric, sealSymmetric, type SymmetricKey } from "./crypto/envelope";
export { keyFingerprint } from "./crypto/fingerprint";
export { publicKeyFromPrivate } from "./crypto/public-key";
export { openSealedBlob, sealToPublicKey } from "./crypto/sealed-blob";
export { cryptoSelfTest, ensureCryptoSelfTest, SELF_TEST_FAILED } from "./crypto/self-test-gate";
export { srpClientProof, srpClientStart, srpVerifier, srpXFromHex, srpXToHex } from "./crypto/srp-client";
export { SRP_GROUP_NAME } from "./crypto/srp-group";
export { openAttachment, sealAttachment } from "./records/attachment-seal";
export { defaultVault } from "./records/default-vault";
export { isConcealed, isMultiline, ITEM_KINDS, itemKind, type FieldSpec, type ItemKind } from "./records/item-kinds";
export { openItem, sealItem } from "./records/item-seal";
export { vaultKeyIdentity } from "./records/key-identity";
export { memberEntry } from "./records/member-entry";
export { normalizeDetails, normalizeOverview } from "./records/normalize";
export { openItemRow } from "./records/open-item-row";
export type * from "./records/types";
export { openVaultKeyWrap, wrapVaultKey, type OpenedVaultKey, type VaultKeyOrigin } from "./records/vault-key-wrap";
export { openVaultName, sealVaultName, type VaultNameRecord } from "./records/vault-name";
export { countLiveItems, summarizeVault, type VaultTrust } from "./records/vault-summary";
export { generateApiKey } from "./generators/api-key";
export { generatePassword, generatorBits, generatorBitsText } from "./generators/generate-password";
export { acceptableMasterPassword, passwordStrength, type StrengthResult } from "./generators/password-strength";
export { randomBelow } from "./generators/random-below";
export { DEFAULT_PASSPHRASE, DEFAULT_RANDOM, type GeneratorSettings } from "./generators/settings";
export { generateSshKey, type SshKey } from "./generators/ssh-key";
export { totpCode, type TotpCode } from "./generators/totp-code";
export { parseTotp, type TotpParams } from "./generators/totp-parse";
