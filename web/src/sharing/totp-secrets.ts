/** Finds an item's one-time code secrets, so links leave them out unless asked to include them. */
import type { DecryptedItem } from "../engine/records/types";

const MIN_SECRET = 10;
const MAX_DEPTH = 8;

function normalise(text: string): string | null {
  let value = text.trim();
  if (/^otpauth:\/\//i.test(value)) {
    try {
      const secret = new URL(value).searchParams.get("secret");
      if (secret === null) return null;
      value = secret;
    } catch {
      return null;
    }
  }
  return value.replace(/[\s-]/g, "").toUpperCase();
}

function collectTotp(value: unknown, depth: number, out: string[]): void {
  if (depth > MAX_DEPTH || typeof value !== "object" || value === null) return;
  for (const [key, member] of Object.entries(value)) {
    if (key === "totp" && typeof member === "string") out.push(member);
    else collectTotp(member, depth + 1, out);
  }
}

export function totpSecrets(item: DecryptedItem): string[] {
  const candidates: string[] = [];
  const fields = item.details.fields;
  if (typeof fields.totp === "string") candidates.push(fields.totp);
  if (typeof item.details.totpSecret === "string") candidates.push(item.details.totpSecret);
  collectTotp(fields._onePasswordDetails ?? item.details._onePasswordDetails, 1, candidates);
  const out: string[] = [];
  for (const text of candidates) {
    const secret = normalise(text);
    if (secret !== null && secret.length >= MIN_SECRET) out.push(secret);
  }
  return out;
}

export function holdsOneTimeCode(value: string, secrets: readonly string[]): boolean {
  if (value.toLowerCase().includes("otpauth://")) return true;
  const normal = normalise(value) ?? value.replace(/[\s-]/g, "").toUpperCase();
  return secrets.some((secret) => normal.includes(secret));
}
