/** The sharing, recovery and travel operations by the names the screens call them. */
import type { VaultRole } from "../engine/records/types";
import type { RecoveryHost, SharingHost } from "./host";
import {
  acceptInvitation,
  declineInvitation,
  findRecipient,
  inviteMember,
  listInvitations,
  type Recipient,
} from "./invitations";
import { removeMember, rotateVaultKey } from "./member-removal";
import {
  cancelInvitation,
  confirmMember,
  leaveVault,
  setMemberRole,
  vaultMembers,
} from "./members";
import { myFingerprint } from "./my-fingerprint";
import { recoverAccount, recoveryStatus, setupRecovery, type RecoverInput } from "./recovery";
import type { Progress } from "./rotation";
import { createShareLink, listShareLinks, revokeShareLink, type ShareOptions } from "./share-links";
import { setTravelMode, setVaultTravelSafe, travelStatus } from "./travel";
import { renameSharedVault } from "./vault-rename";

export function sharingService(host: SharingHost) {
  return {
    myFingerprint: () => myFingerprint(host),
    findRecipient: (email: string) => findRecipient(host, email),
    inviteMember: (
      vaultId: string,
      recipient: Recipient,
      role: VaultRole,
      fingerprint?: string | null,
    ) => inviteMember(host, vaultId, recipient, role, fingerprint),
    listInvitations: () => listInvitations(host),
    acceptInvitation: (id: string, fingerprint?: string | null) =>
      acceptInvitation(host, id, fingerprint),
    declineInvitation: (id: string) => declineInvitation(host, id),
    vaultMembers: (vaultId: string) => vaultMembers(host, vaultId),
    confirmMember: (vaultId: string, accountId: string, fingerprint: string) =>
      confirmMember(host, vaultId, accountId, fingerprint),
    setMemberRole: (vaultId: string, accountId: string, role: VaultRole) =>
      setMemberRole(host, vaultId, accountId, role),
    removeMember: (vaultId: string, accountId: string, progress?: Progress) =>
      removeMember(host, vaultId, accountId, progress),
    rotateVaultKey: (vaultId: string, progress?: Progress) =>
      rotateVaultKey(host, vaultId, progress),
    leaveVault: (vaultId: string) => leaveVault(host, vaultId),
    cancelInvitation: (id: string, vaultId?: string) => cancelInvitation(host, id, vaultId),
    renameSharedVault: (vaultId: string, name: string) => renameSharedVault(host, vaultId, name),
    createShareLink: (itemId: string, options?: ShareOptions) =>
      createShareLink(host, itemId, options),
    listShareLinks: (itemId?: string) => listShareLinks(host, itemId),
    revokeShareLink: (id: string) => revokeShareLink(host, id),
    travelStatus: () => travelStatus(host),
    setTravelMode: (on: boolean, password?: string | null) => setTravelMode(host, on, password),
    setVaultTravelSafe: (vaultId: string, safe: boolean) => setVaultTravelSafe(host, vaultId, safe),
  };
}

/** Recovery; device unlock is switched off after every recovery attempt, as its sealed copy of the old password is stale. */
export function recoveryService(host: RecoveryHost, disableDeviceUnlock: () => Promise<void>) {
  return {
    recoveryStatus: () => recoveryStatus(host),
    setupRecovery: (password: string) => setupRecovery(host, password),
    recoverAccount: async (input: RecoverInput) => {
      try {
        return await recoverAccount(host, input);
      } finally {
        await disableDeviceUnlock().catch(() => undefined);
      }
    },
  };
}
