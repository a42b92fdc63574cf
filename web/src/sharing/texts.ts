/** Messages of sharing, share links, recovery and travel safety, exactly as users read them. */
export const NEEDS_SYNC = "Set up sync to share";
export const UNKNOWN_VAULT = "Unknown vault";
export const ONLY_MANAGER_INVITES = "Only a manager of this vault can invite people";
export const ONLY_MANAGER = "Only a manager of this vault can do that";
export const CONFIRM_RECIPIENT =
  "Compare the recipient's fingerprint with them and confirm it before inviting them";
export const recipientKeyChanged = (email: string) =>
  `${email}'s key changed since you confirmed it. Don't invite them unless they tell you they set up Obelin again, and compare fingerprints with them first.`;
export const OWN_ACCOUNT = "That's your own account";
export const INVITATION_GONE = "That invitation is no longer available";
export const INVITATION_UNVERIFIED =
  "This invitation couldn't be verified, so it can't be accepted";
export const CONFIRM_INVITER =
  "Compare the inviter's fingerprint with them and confirm it before accepting";
export const MEMBER_GONE = "They're no longer in this vault";
export const FINGERPRINT_MISMATCH = "That fingerprint doesn't match their key";

export const INVITE_PROOF_MALFORMED = "invitation proof is malformed";
export const INVITE_UNVERIFIED = "invitation could not be verified";
export const REKEY_PROOF_MALFORMED = "key update proof is malformed";
export const REKEY_UNVERIFIED = "key update could not be verified";
export const BAD_VAULT_KEY = "bad vault key";

export const TOO_MANY_MEMBERS =
  "This vault has too many members and invitations to keep track of. Remove some first.";
export const MEMBERS_UNVERIFIABLE =
  "This vault's member list can't be verified, so its key can't be shared or rotated.";
export const KEY_CHANGED_RETRY =
  "This vault's key changed on another device. Try again in a moment.";
export const MEMBERS_KEEP_CHANGING =
  "This vault's members keep changing on another device. Try again in a moment.";
export const STILL_SYNCING = "Changes to this vault are still syncing";
export const KEY_CHANGED_ELSEWHERE = "This vault's key changed on another device";
export const CHANGED_DURING_ROTATION = "This vault changed while its key was being rotated";
export const ONE_UNVERIFIED =
  "Someone in this vault can't be verified (their key isn't one a manager shared it with), so its key wasn't rotated.";
export const manyUnverified = (n: number) =>
  `${String(n)} people in this vault can't be verified (their keys aren't ones a manager shared it with), so its key wasn't rotated.`;
export const REMOVED_BUT = "They were removed, but ";
export const FORKED_MANIFEST =
  "A vault's member list came back different from the one this device has, at the same revision. This device kept its own; check the vault's members.";

export const ITEM_UNAVAILABLE = "That item isn't available";
export const NO_PASSKEY_LINKS = "Passkeys can't be shared by link";
export const DELETED_ITEM = "Deleted item";

export const TRAVEL_NEEDS_PASSWORD = "Enter your master password to turn travel safety off";
export const TRAVEL_OFF_DONE = "Travel safety is off. Your vaults are coming back.";
export const TRAVEL_ON_QUESTION =
  "Turn on travel safety? Vaults that aren't marked safe for travel will be removed from all your devices until you turn it off.";

export const BAD_RECOVERY_CODE = "That isn't a valid recovery code";
export const BAD_RECOVERY_SALT = "invalid recovery salt";
export const CORRUPT_KEYSET = "corrupt keyset";
export const CODE_DOESNT_OPEN = "That recovery code doesn't open this account";
export const CORRUPT_RECOVERY = "corrupt recovery data";
export const TOO_MANY_ATTEMPTS = "Too many attempts. Try again in a few minutes.";
export const NO_RECOVERY_MATCH =
  "That email and recovery code don't match an account with recovery set up";
export const SERVER_UNPROVEN = "The server could not prove its identity";
export const DIFFERENT_ACCOUNT = "The server returned a different account";
export const DIFFERENT_RECOVERY = "The server returned different recovery data";
export const PUBLIC_KEY_MISMATCH = "The server's copy of your public key doesn't match your keyset";
export const otherAccountHere = (email: string) =>
  `This device is set up for ${email}. Sign out of it first to recover a different account.`;
export const ENTER_SERVER = "Enter the server your account syncs with";
export const ENTER_EMAIL = "Enter a valid email address";
export const NO_LOCAL_RECOVERY = "No recovery code is set up for this vault on this device";
export const LOCAL_CODE_MISMATCH = "That recovery code doesn't match this vault";
export const LOCAL_KEYSET_MISMATCH = "This device's recovery data doesn't match its keyset";
export const PASSWORD_CHANGED_ON_OTHER_DEVICE =
  "Your master password was changed on another device. Lock and unlock with the new one first.";
