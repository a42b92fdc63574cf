import { isUuid } from "../engine/core/vault-keys";
import type { SharingHost } from "./host";

export interface RotationPlan {
  keyVersion: number;
  members: { accountId: string; publicKey: string }[];
  invites: {
    id: string;
    recipientId: string;
    publicKey: string;
    role: string;
    inviterId: string;
  }[];
  items: { id: string; version: number }[];
}

const text = (v: unknown) => (typeof v === "string" ? v : "");
const list = (v: unknown): Record<string, unknown>[] =>
  Array.isArray(v)
    ? (v as unknown[]).filter(
        (e): e is Record<string, unknown> => typeof e === "object" && e !== null,
      )
    : [];

/** The server's account of a vault's members, open invitations and item versions. */
export async function fetchRotationPlan(host: SharingHost, vaultId: string): Promise<RotationPlan> {
  const answer = await host.request(`/v1/vaults/${vaultId}/rotation`);
  return {
    keyVersion: typeof answer.keyVersion === "number" ? answer.keyVersion : 1,
    members: list(answer.members)
      .filter((m) => isUuid(m.accountId))
      .map((m) => ({ accountId: text(m.accountId), publicKey: text(m.publicKey) })),
    invites: list(answer.invites)
      .filter((i) => isUuid(i.id) && isUuid(i.recipientId))
      .map((i) => ({
        id: text(i.id),
        recipientId: text(i.recipientId),
        publicKey: text(i.publicKey),
        role: text(i.role),
        inviterId: text(i.inviterId),
      })),
    items: list(answer.items)
      .filter((i) => isUuid(i.id) && typeof i.version === "number")
      .map((i) => ({ id: text(i.id), version: i.version as number })),
  };
}
