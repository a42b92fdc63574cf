import { KDF_ITERATIONS } from "../account/kdf";
import { type Bytes, wipe } from "../crypto/bytes";
import { fromBase64Url, fromUtf8, toBase64Url, utf8 } from "../crypto/encoding";
import { openSymmetric, sealSymmetric } from "../crypto/envelope";
import { importAesKey, pbkdf2Sha256, randomBytes } from "../crypto/primitives";
import type { Details, Overview } from "../records/types";

export const BACKUP_FORMAT = "obelin-export";
export const BACKUP_VERSION = 1;
export const MIN_BACKUP_PASSWORD = 8;
export const SHORT_BACKUP_PASSWORD = "Use at least 8 characters for the export password";
const MAX_ITERATIONS = 10000000;

/** The decrypted backup document. */
export interface BackupDocument {
  exportedAt: string;
  vaults: { name: string; items: { overview: Overview; details: Details }[] }[];
  /** attachment id to base64url plaintext */
  files: Record<string, string>;
}

export function backupIterationsValid(iterations: unknown): iterations is number {
  return (
    typeof iterations === "number" &&
    Number.isInteger(iterations) &&
    iterations >= 1 &&
    iterations <= MAX_ITERATIONS
  );
}

async function backupKey(password: string, salt: Bytes, iterations: number): Promise<CryptoKey> {
  const secret = utf8(password.normalize("NFKC"));
  const raw = await pbkdf2Sha256(secret, salt, iterations, 32);
  wipe(secret);
  try {
    return await importAesKey(raw);
  } finally {
    wipe(raw);
  }
}

/** The backup file's text: the document sealed under a key from the backup password. */
export async function sealBackup(
  document: BackupDocument,
  password: string,
  iterations = KDF_ITERATIONS,
): Promise<string> {
  if (password.length < MIN_BACKUP_PASSWORD) throw new Error(SHORT_BACKUP_PASSWORD);
  const salt = randomBytes(16);
  const key = await backupKey(password, salt, iterations);
  const data = await sealSymmetric(key, utf8(JSON.stringify(document)));
  const file = {
    format: BACKUP_FORMAT,
    version: BACKUP_VERSION,
    kdf: { iterations, salt: toBase64Url(salt) },
    data: toBase64Url(data),
  };
  return JSON.stringify(file, null, 2);
}

/** Opens a parsed backup file; any failure of the password, the envelope or the JSON throws. */
export async function openBackup(
  file: Record<string, unknown>,
  password: string,
  iterations: number,
): Promise<unknown> {
  const kdf = file.kdf as Record<string, unknown>;
  if (typeof kdf.salt !== "string" || typeof file.data !== "string") throw new Error("bad backup");
  const key = await backupKey(password, fromBase64Url(kdf.salt), iterations);
  return JSON.parse(fromUtf8(await openSymmetric(key, fromBase64Url(file.data))));
}

/** "obelin-backup-YYYY-MM-DD.json" with the user's own calendar date. */
export function backupFileName(now: number): string {
  const d = new Date(now);
  const two = (n: number) => String(n).padStart(2, "0");
  return `obelin-backup-${String(d.getFullYear())}-${two(d.getMonth() + 1)}-${two(d.getDate())}.json`;
}
