import { ApiError, UNSAFE_SERVER_STATUS } from "../api/api-error";
import type { ItemRow } from "../records/types";

/** A server item row as the cache keeps it, with `pending` false. */
export function serverRow(value: unknown): ItemRow | null {
  if (typeof value !== "object" || value === null) return null;
  const r = value as Record<string, unknown>;
  if (typeof r.id !== "string" || typeof r.vaultId !== "string") return null;
  return {
    id: r.id,
    vaultId: r.vaultId,
    encOverview: typeof r.encOverview === "string" ? r.encOverview : "",
    encDetails: typeof r.encDetails === "string" ? r.encDetails : "",
    version: typeof r.version === "number" ? r.version : 0,
    seq: typeof r.seq === "number" ? r.seq : 0,
    deletedAt: typeof r.deletedAt === "string" ? r.deletedAt : null,
    updatedAt: typeof r.updatedAt === "string" ? r.updatedAt : new Date().toISOString(),
    pending: false,
  };
}

export function rowFor(value: unknown, itemId: string, vaultId: string): ItemRow {
  const row = serverRow(value);
  if (row?.id !== itemId || row.vaultId !== vaultId)
    throw new ApiError(UNSAFE_SERVER_STATUS, "The server answered for a different item");
  return row;
}
