/** Decrypted items for the health tests and benchmark. Test-only. */
import type { DecryptedItem, Details, Overview } from "../records/types";

let next = 0;

export interface ItemShape {
  title?: string;
  category?: string;
  password?: string;
  urls?: string[];
  totp?: string;
  trashed?: boolean;
  archived?: boolean;
  updatedAt?: string;
  history?: string[];
}

export function healthItem(shape: ItemShape): DecryptedItem {
  next++;
  const overview: Overview = {
    category: shape.category ?? "login",
    title: shape.title ?? `Item ${next}`,
  };
  if (shape.urls !== undefined) overview.urls = shape.urls;
  if (shape.archived === true) overview.archived = true;
  const fields: Record<string, unknown> = {};
  if (shape.password !== undefined) fields.password = shape.password;
  if (shape.totp !== undefined) fields.totp = shape.totp;
  const details: Details = { fields };
  if (shape.history !== undefined)
    details.passwordHistory = shape.history.map((changedAt, i) => ({
      value: `old ${i}`,
      changedAt,
    }));
  return {
    id: `00000000-0000-4000-8000-${String(next).padStart(12, "0")}`,
    vaultId: "v",
    version: 1,
    overview,
    details,
    trashed: shape.trashed ?? false,
    pending: false,
    updatedAt: shape.updatedAt ?? "2026-01-01T00:00:00.000Z",
  };
}
