/** What the attachment store says to the user. */
export const MAX_FILE_BYTES = 26214400;
export const MAX_ATTACHMENTS = 50;

export const TOO_MANY = "An item can have up to 50 attachments";
export const NO_ITEM = "That item isn't in your vault";
export const NO_ATTACHMENT = "That attachment isn't on this item";
export const NOT_ON_DEVICE = "This file isn't stored on this device";
export const OFFLINE_DOWNLOAD = "You're offline. Connect to download this file.";
export const NOT_UPLOADED_YET =
  "This file hasn't finished uploading from the device that added it. Try again later.";
export const INTEGRITY = "This file failed its integrity check";
export const STORAGE_FULL =
  "Your attachment storage on the server is full. Remove some files to upload new ones.";
export const NO_SYNC_SERVER = "This account has no sync server";

export const tooBig = (name: string) => `"${name}" is too big. Attachments can be up to 25 MB.`;
export const downloadFailed = (status: number) =>
  `Couldn't download the file (HTTP ${String(status)})`;
export const uploadFailed = (status: number) =>
  `Couldn't upload an attachment (HTTP ${String(status)}). It will retry.`;
export const deleteFailed = (status: number) =>
  `Couldn't delete an attachment (HTTP ${String(status)}). It will retry.`;
export const moveFailed = (name: string, reason: string) => `Couldn't move "${name}": ${reason}`;
export const backupFailed = (name: string, reason: string) =>
  `Couldn't include "${name}" in the backup: ${reason}`;

export function reason(e: unknown): string {
  return e instanceof Error ? e.message : String(e);
}
