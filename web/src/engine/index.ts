/**
 * The vault engine's key, record and generator operations. Low-iteration test entry
 * points live in testing/ and are deliberately not exported here.
 */
export { ApiError, UNSAFE_SERVER_STATUS } from "./api/api-error";
export { createAccountMaterial, type AccountMaterial } from "./account/create-account-material";
export { deriveUnlockKeys, type UnlockKeys } from "./account/derive-unlock-keys";
export {
  checkKdf,
  KDF_ALGO,
  KDF_ITERATIONS,
  KDF_MAX_ITERATIONS,
  type KdfParams,
} from "./account/kdf";
export {
  openKeyset,
  sealKeyset,
  type AccountRecord,
  type Keyset,
  type UnlockedKeyset,
} from "./account/keyset";
export { rekeyForPassword, type PasswordRekey } from "./account/rekey-for-password";
export {
  formatSecretKey,
  generateSecretKey,
  parseSecretKey,
  SECRET_KEY_VERSION,
} from "./account/secret-key";
export type { SrpRegistration } from "./account/srp-registration";
export { constantTimeEqual } from "./crypto/constant-time";
export { fromBase64Url, toBase64Url } from "./crypto/encoding";
export { openSymmetric, sealSymmetric, type SymmetricKey } from "./crypto/envelope";
export { keyFingerprint } from "./crypto/fingerprint";
export { publicKeyFromPrivate } from "./crypto/public-key";
export { openSealedBlob, sealToPublicKey } from "./crypto/sealed-blob";
export { cryptoSelfTest, ensureCryptoSelfTest, SELF_TEST_FAILED } from "./crypto/self-test-gate";
export {
  srpClientProof,
  srpClientStart,
  srpVerifier,
  srpXFromHex,
  srpXToHex,
} from "./crypto/srp-client";
export { SRP_GROUP_NAME } from "./crypto/srp-group";
export { openAttachment, sealAttachment } from "./records/attachment-seal";
export { defaultVault } from "./records/default-vault";
export {
  isConcealed,
  isMultiline,
  ITEM_KINDS,
  itemKind,
  type FieldSpec,
  type ItemKind,
} from "./records/item-kinds";
export { openItem, sealItem } from "./records/item-seal";
export { vaultKeyIdentity } from "./records/key-identity";
export { memberEntry } from "./records/member-entry";
export { normalizeDetails, normalizeOverview } from "./records/normalize";
export { openItemRow } from "./records/open-item-row";
export type * from "./records/types";
export {
  openVaultKeyWrap,
  wrapVaultKey,
  type OpenedVaultKey,
  type VaultKeyOrigin,
} from "./records/vault-key-wrap";
export { openVaultName, sealVaultName, type VaultNameRecord } from "./records/vault-name";
export { countLiveItems, summarizeVault, type VaultTrust } from "./records/vault-summary";
export { generateApiKey } from "./generators/api-key";
export { generatePassword, generatorBits, generatorBitsText } from "./generators/generate-password";
export {
  acceptableMasterPassword,
  passwordStrength,
  type StrengthResult,
} from "./generators/password-strength";
export { randomBelow } from "./generators/random-below";
export { DEFAULT_PASSPHRASE, DEFAULT_RANDOM, type GeneratorSettings } from "./generators/settings";
export { generateSshKey, type SshKey } from "./generators/ssh-key";
export { totpCode, type TotpCode } from "./generators/totp-code";
export { parseTotp, type TotpParams } from "./generators/totp-parse";
// The engine object, its stores, sign-in, items, sync and the vault's bridge answers.
export { OfflineError } from "./api/offline-error";
export { normalizeServerUrl } from "./api/server-url";
export { CallLayer, VERIFICATION_CANCELLED, type VerifyPrompt } from "./session/call-layer";
export { Engine, type EngineHooks, type EngineOptions } from "./engine";
export { setSettings } from "./core/settings-ops";
export { manifestStanding, newerWrap, noteWrap, usableWrap } from "./core/trust";
export { lock, unlock, unlockedKeyset, unlockWithKeyset } from "./session/unlock";
export { registerVaultHandlers } from "./handlers/vault-handlers";
export { reportVaultState } from "./handlers/vault-state-reporter";
export { displayHost, urlMatches } from "./handlers/url-match";
export {
  emptyTrash,
  listItems,
  purgeItem,
  restoreItem,
  saveItem,
  trashItem,
  type ItemDraft,
} from "./items/item-ops";
export { assertWritable } from "./items/vault-access";
export {
  createVault,
  defaultVault as defaultVaultOf,
  deleteVault,
  forgetVaults,
  listVaults,
  renameVault,
  setVaultName,
} from "./items/vault-ops";
export { TERMS_VERSION } from "./session/account-setup";
export type { Authenticated } from "./session/auth";
export { AutoLock } from "./session/auto-lock";
export { createAccount } from "./session/create-account";
export { googleHandoff, googleOffered } from "./session/google-handoff";
export {
  clearMfaSession,
  completeMfa,
  mfaPending,
  reauthenticate,
  sendMfaSms,
  takeVerified,
} from "./session/mfa";
export { MfaRequiredError } from "./session/mfa-error";
export {
  changePassword,
  deleteAccount,
  loginExponent,
  revealSecretKey,
} from "./session/password-ops";
export * from "./session/second-factors";
export { signIn } from "./session/sign-in";
export { signOut } from "./session/sign-out";
export { acceptTerms, termsStatus } from "./session/terms";
export { srpLogin } from "./session/srp-login";
export { FileStore } from "./store/file-store";
export { IndexedDbArea } from "./store/indexed-db-area";
export { LocalStore, MemoryStore } from "./store/kv-store";
export { MemoryStorageArea, type PersistentArea } from "./store/persistent-area";
export type { EngineState, OutboxEntry, Profile } from "./store/records";
export { DEFAULT_SETTINGS, type Settings } from "./store/settings";
export { connectServer, disconnectServer } from "./sync/connect-server";
export { mergeOutboxEntry } from "./sync/outbox";
export { startBackgroundSync } from "./sync/background-sync";
export { sync, syncOnce } from "./sync/sync-run";
export type { SyncControl } from "./sync/sync-state";
export {
  checkHealthNow,
  healthReport,
  type CheckView,
  type HealthReport,
} from "./health/health-monitor";
export type { HealthOptions } from "./health/health-state";
export {
  ISSUE_KINDS,
  ISSUE_TEXTS,
  scoreBand,
  type HealthResult,
  type Issue,
  type IssueKind,
} from "./health/health-types";
export { vaultHealth } from "./health/vault-health";
export { DeviceUnlock, type DeviceUnlockStatus } from "./session/device-unlock";
// Attachments, imports and backups, wired to the engine in one place.
export { AttachmentStore, type ImportSource } from "./files/attachment-store";
export { cleanMime, cleanName } from "./files/clean";
export { read1pux, type OnePuxHandOver } from "./importers/read-1pux";
export type { ImportOptions, ImportProgress, ImportSummary } from "./importers/import-deps";
export { backupFileName } from "./export/backup-file";
export type { ExportProgress } from "./export/export-vault";
export {
  createEngineWithFiles,
  type EngineWithFiles,
  type FilesOptions,
} from "./wiring/files-and-imports";
