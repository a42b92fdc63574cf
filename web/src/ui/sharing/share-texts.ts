/** Choices and wording of the share-link panel and list. */
import type { VaultRole } from "../vault/engine-api";

export const NEEDS_SYNC = "Set up sync to share";

export const LIFETIME_LABELS: Record<number, string> = {
  3600: "1 hour",
  86400: "1 day",
  604800: "7 days",
  2592000: "30 days",
};

export const VIEW_CHOICES = [
  { id: "1", label: "1 view" },
  { id: "5", label: "5 views" },
  { id: "unlimited", label: "Unlimited" },
] as const;

export const viewLimitOf = (id: string): number | null => (id === "unlimited" ? null : Number(id));

export const ROLE_LABELS: Record<VaultRole, string> = {
  viewer: "Can view",
  editor: "Can edit",
  manager: "Can manage",
};

export const roleLabel = (role: string): string =>
  role in ROLE_LABELS ? ROLE_LABELS[role as VaultRole] : role;

export const ROLE_OPTIONS = (Object.keys(ROLE_LABELS) as VaultRole[]).map((id) => ({
  id,
  label: ROLE_LABELS[id],
}));

/** "Expires 14 Dec 2026, 16:00"; a link used up or past its time no longer opens. */
export function expiryText(expiresAt: unknown, active: boolean, now: number): string {
  const when =
    typeof expiresAt === "number"
      ? new Date(expiresAt < 1e12 ? expiresAt * 1000 : expiresAt)
      : typeof expiresAt === "string"
        ? new Date(expiresAt)
        : null;
  const valid = when !== null && !Number.isNaN(when.getTime());
  if (!active) return "No longer active";
  if (valid && when.getTime() <= now) return "Expired";
  if (!valid) return "Active";
  return `Expires ${when.toLocaleString(undefined, { dateStyle: "medium", timeStyle: "short" })}`;
}
