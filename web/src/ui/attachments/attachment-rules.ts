import { cleanName, MAX_ATTACHMENTS, MAX_FILE_BYTES, TOO_MANY, tooBig } from "../vault/engine-api";

/** A size the way people read it: bytes below 1 KB, then KB and MB with one decimal. */
export function formatSize(bytes: number): string {
  if (bytes < 1024) return bytes === 1 ? "1 byte" : `${String(bytes)} bytes`;
  const units = ["KB", "MB", "GB"];
  let value = bytes / 1024;
  let unit = 0;
  while (value >= 1024 && unit < units.length - 1) {
    value /= 1024;
    unit += 1;
  }
  const shown = value < 10 ? value.toFixed(1).replace(/\.0$/, "") : String(Math.round(value));
  return `${shown} ${units[unit] ?? "GB"}`;
}

export interface Candidate {
  name: string;
  size: number;
}

/**
 * Which chosen files can join an item that already holds `held` attachments: the size limit
 * first (each refused by name), then the count limit (said once).
 */
export function admitFiles<T extends Candidate>(
  held: number,
  files: readonly T[],
): { accepted: T[]; refused: string[] } {
  const accepted: T[] = [];
  const refused: string[] = [];
  let full = false;
  for (const file of files) {
    if (file.size > MAX_FILE_BYTES) refused.push(tooBig(cleanName(file.name)));
    else if (held + accepted.length >= MAX_ATTACHMENTS) full = true;
    else accepted.push(file);
  }
  if (full) refused.push(TOO_MANY);
  return { accepted, refused };
}
