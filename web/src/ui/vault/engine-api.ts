/**
 * The one place the screens reach into the engine. Everything the vault window calls or
 * reads from the engine is re-exported here, so a change in the engine's layout is met here.
 */
export {
  completeMfa,
  createVault,
  deleteVault,
  renameVault,
  createAccount,
  displayHost,
  emptyTrash,
  generateApiKey,
  googleHandoff,
  googleOffered,
  generatePassword,
  generateSshKey,
  generatorBitsText,
  isConcealed,
  isMultiline,
  ITEM_KINDS,
  itemKind,
  listItems,
  listVaults,
  lock,
  passwordStrength,
  acceptableMasterPassword,
  purgeItem,
  reauthenticate,
  restoreItem,
  saveItem,
  sendMfaSms,
  setSettings,
  signIn,
  signOut,
  sync,
  totpCode,
  parseTotp,
  trashItem,
  unlock,
  CallLayer,
  AutoLock,
  Engine,
  VERIFICATION_CANCELLED,
  DEFAULT_PASSPHRASE,
  DEFAULT_RANDOM,
  TERMS_VERSION,
  type DecryptedItem,
  type Details,
  type EngineState,
  type FieldSpec,
  type GeneratorSettings,
  type ItemDraft,
  type ItemKind,
  type Overview,
  type Settings,
  type StrengthResult,
  type TotpCode,
  type VaultSummary,
  type VerifyPrompt,
} from "../../engine";
export { MfaRequiredError } from "../../engine";
export type { MfaDemand, MfaMethod } from "../../engine/session/mfa-error";
// Settings and vault health.
export {
  acceptTerms,
  beginSmsSetup,
  beginTotpSetup,
  changePassword,
  checkHealthNow,
  confirmSmsSetup,
  confirmTotpSetup,
  connectServer,
  deleteAccount,
  disableMfaMethod,
  disconnectServer,
  healthReport,
  ISSUE_KINDS,
  ISSUE_TEXTS,
  listDevices,
  mfaStatus,
  regenerateBackupCodes,
  revealSecretKey,
  revokeDevice,
  scoreBand,
  signOutOtherDevices,
  termsStatus,
  type CheckView,
  type HealthReport,
  type Issue,
  type IssueKind,
  type MfaStatus,
} from "../../engine";
// Account recovery and travel safety.
export { sharingServices } from "../../sharing/engine-wiring";
export {
  RECOVERY_KIT_FILE as RECOVERY_CODE_KIT_FILE,
  recoveryKitText as recoveryCodeKitText,
} from "../../sharing/recovery-kit";
export { TRAVEL_ON_QUESTION } from "../../sharing/texts";
export type {
  NewRecoveryCode,
  Recovered,
  RecoverInput,
  RecoveryStatus,
} from "../../sharing/recovery";
// Sharing, vaults and share links.
export { sharingOperations } from "../../sharing/engine-wiring";
export {
  DEFAULT_LIFETIME,
  DEFAULT_VIEWS,
  LIFETIMES,
  revokedText,
  shareUseText,
  type CreatedShareLink,
  type ShareLinkView,
  type ShareOptions,
} from "../../sharing/share-links";
export type { FoundRecipient, InvitationView, Recipient } from "../../sharing/invitations";
export type { MemberView } from "../../sharing/members";
export type { Progress as RotationProgress } from "../../sharing/rotation";
export type { VaultRole } from "../../engine/records/types";
export {
  signInCandidates,
  type CandidateTarget,
  type SignInCandidate,
} from "../../engine/handlers/agent-candidates";
export {
  captureCandidates,
  defaultCaptureTitle,
  saveCapture,
  type CaptureCandidate,
  type CaptureTarget,
} from "../../engine/handlers/capture-save";
export {
  captureOffers,
  type CaptureOffer,
  type CaptureOffers,
} from "../../engine/handlers/capture-offer";
export type { CaptureKind } from "../../engine/handlers/capture-text";
// Attachments, import and export.
export {
  backupFileName,
  cleanName,
  read1pux,
  type EngineWithFiles,
  type ExportProgress,
  type ImportProgress,
  type ImportSummary,
} from "../../engine";
export { MAX_ATTACHMENTS, MAX_FILE_BYTES, TOO_MANY, tooBig } from "../../engine/files/texts";
export {
  IMPORT_TOO_BIG,
  MAX_IMPORT_BYTES,
  PUX_ARCHIVE_TOO_BIG,
} from "../../engine/importers/texts";
