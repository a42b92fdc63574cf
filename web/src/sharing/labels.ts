/** Domain-separation labels of invitations, key rotation, share links and recovery. */
export const sharingLabels = {
  vaultKeyShare: (vaultId: string) => `obelin/vaultkey-share/v1|${vaultId}`,
  vaultNameShare: (vaultId: string) => `obelin/vaultname-share/v1|${vaultId}`,
  invite: "obelin/invite/v1",
  inviteAuth: "Obelin/invite-auth/v1",
  vaultKeyRotate: (vaultId: string, version: number) =>
    `obelin/vaultkey-rotate/v1|${vaultId}|${String(version)}`,
  rekey: "obelin/rekey/v1",
  rekeyAuth: "Obelin/rekey-auth/v1",
  share: (shareId: string) => `obelin/share/v1|${shareId}`,
  recoveryWrap: (accountId: string) => `Obelin/recovery-wrap/v1/${accountId}`,
  recoverySrp: (accountId: string) => `Obelin/recovery-srp/v1/${accountId}`,
  recoveryBlob: (accountId: string) => `obelin/recovery/v1|${accountId}`,
} as const;
