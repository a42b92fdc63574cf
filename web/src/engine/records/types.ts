/** Stored (ciphertext) rows and the decrypted shapes the rest of the engine sees. */

export type VaultRole = "viewer" | "editor" | "manager";

export interface VaultRow {
  id: string;
  encName: string;
  encVaultKey: string;
  role: VaultRole;
  owned?: boolean;
  shared?: boolean;
  travelSafe?: boolean;
  keyVersion?: number;
  memberKeyVersion?: number;
  needsRotation?: boolean;
  pendingKeys?: unknown[];
}

export interface ItemRow {
  id: string;
  vaultId: string;
  /** empty text marks an item purged on the server */
  encOverview: string;
  encDetails: string;
  version: number;
  seq: number;
  deletedAt: string | null;
  updatedAt: string;
  pending: boolean;
}

export interface Overview {
  category: string;
  title: string;
  urls?: string[];
  tags?: string[];
  favorite?: boolean;
  archived?: boolean;
  [member: string]: unknown;
}

export interface CustomField {
  label: string;
  value: string;
  concealed: boolean;
}

export interface PasswordHistoryEntry {
  value: string;
  changedAt: string;
}

export interface AttachmentRecord {
  id: string;
  name: string;
  mime: string;
  size: number;
  sha256: string;
  key: string;
  addedAt: string;
  importSource?: { kind: string; id: string; sha256: string };
}

export interface Details {
  fields: Record<string, unknown>;
  custom?: CustomField[];
  passwordHistory?: PasswordHistoryEntry[];
  attachments?: AttachmentRecord[];
  totpSecret?: string;
  [member: string]: unknown;
}

export interface DecryptedItem {
  id: string;
  vaultId: string;
  version: number;
  overview: Overview;
  details: Details;
  trashed: boolean;
  pending: boolean;
  updatedAt: string;
}

export interface VaultSummary {
  id: string;
  name: string;
  role: VaultRole;
  itemCount: number;
  owned: boolean;
  shared: boolean;
  travelSafe: boolean;
  ownerVerified: boolean;
  primary: boolean;
}
