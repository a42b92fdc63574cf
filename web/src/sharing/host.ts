/**
 * What the sharing, recovery and travel code needs of the vault engine. Each module depends on
 * this contract rather than on the engine class, so the engine's insides can move without them.
 */
import type { Bytes } from "../engine/crypto/bytes";
import type {
  Announce,
  Clock,
  Derivation,
  Exclusive,
  Server,
  Stores,
} from "../engine/core/capabilities";
import type { Authenticated } from "../engine/session/auth";
import type { MfaVerified } from "../engine/session/mfa";
import type { SignInInput } from "../engine/session/sign-in";
import type { SrpLoginResult, XCallback } from "../engine/session/srp-login";
import type { SyncControl } from "../engine/sync/sync-state";
import type { VaultKeyOrigin } from "../engine/records/vault-key-wrap";
import type { DecryptedItem, VaultRow } from "../engine/records/types";
import type { Staged } from "../engine/sync/staging";

/** The engine's own interfaces, as far as sharing reads and writes through them. */
type EngineParts = Pick<
  Stores,
  | "local"
  | "requireProfile"
  | "loadProfile"
  | "requireSession"
  | "loadCache"
  | "loadOutbox"
  | "loadTrust"
> &
  Pick<Authenticated, "request"> &
  Pick<Server, "http"> &
  Pick<SyncControl, "sync"> &
  Exclusive &
  Announce &
  Clock;

export interface SharingHost extends EngineParts {
  /** Cache and outbox read together inside the exclusive section, and stored back. */
  readStaged(): Promise<Staged>;
  persist(staged: Staged): Promise<void>;
  /** Puts one vault key in the unlocked session (base64url). */
  setVaultKey(vaultId: string, key: string): Promise<void>;
  /** Stores a name record, compare-and-swap on the server; answers whether it is now the vault's. */
  setVaultName(vaultId: string, encName: string, expectedEncName?: string): Promise<boolean>;
  /** Lets the decrypted-item cache follow ciphertexts that changed without a change of content. */
  resealedItem(itemId: string, encOverview: string, encDetails: string, version: number): void;
  /** Every decryptable item of the unlocked vault, trashed ones included. */
  listItems(): Promise<DecryptedItem[]>;
  /** The SRP value of a just-typed master password ("Wrong master password" otherwise). */
  loginExponent(password: string): Promise<bigint>;
}

export interface OwnKeys {
  accountId: string;
  privateKey: Bytes;
  publicKey: Bytes;
  symKey: Bytes;
}

export type { VaultRow, VaultKeyOrigin };

/** What recovery needs beyond that: the session store, sign-in and unlock. */
export interface RecoveryHost
  extends
    Pick<
      SharingHost,
      | "request"
      | "http"
      | "requireProfile"
      | "loadProfile"
      | "requireSession"
      | "local"
      | "exclusive"
      | "emit"
      | "now"
    >,
    Pick<Stores, "session">,
    Derivation {
  srpLogin(
    serverUrl: string,
    email: string,
    callback: XCallback,
    deviceName?: string,
  ): Promise<SrpLoginResult>;
  takeVerified(
    serverUrl: string,
    email: string,
    kind: "login" | "recovery",
  ): Promise<MfaVerified | undefined>;
  deviceToken(serverUrl: string, accountId: string): Promise<string | undefined>;
  signIn(input: SignInInput): Promise<void>;
  unlock(password: string): Promise<void>;
}
