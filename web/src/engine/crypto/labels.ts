/**
 * Domain-separation labels. Every encryption and derivation names its purpose so a
 * ciphertext or key made for one use cannot be passed off as another.
 */
export const labels = {
  accountKey: (purpose: "auk" | "srp", accountId: string) => `Obelin/${purpose}/${accountId}`,
  keyset: (accountId: string) => `obelin/keyset/v1|${accountId}`,
  sealedBlob: "Obelin/seal/v2",
  fingerprint: "obelin/fingerprint/v1|",
  vaultKeyV1: (vaultId: string, accountId: string) => `obelin/vaultkey/v1|${vaultId}|${accountId}`,
  vaultKeyV2: (vaultId: string, accountId: string, keyVersion: number, flags: number) =>
    `obelin/vaultkey/v2|${vaultId}|${accountId}|${keyVersion}|${flags}`,
  vaultName: (vaultId: string) => `obelin/vaultname/v1|${vaultId}`,
  item: (vaultId: string, itemId: string, part: "overview" | "details") =>
    `obelin/item/v1|${vaultId}|${itemId}|${part}`,
  file: (vaultId: string, itemId: string, attachmentId: string) =>
    `obelin/file/v1|${vaultId}|${itemId}|${attachmentId}`,
  vaultMember: (accountId: string) => `obelin/vault-member/v1|${accountId}|`,
  vaultKeyId: "obelin/vault-key-id/v1|",
} as const;
