import type { Bytes } from "../engine/crypto/bytes";
import { fromBase64Url } from "../engine/crypto/encoding";
import type { VaultRole } from "../engine/records/types";
import { fingerprintMatches, fingerprintOrEmpty } from "./fingerprint-match";
import type { SharingHost } from "./host";
import { updateManifest } from "./manifest-update";
import { memberPins, type MemberPins } from "./member-pins";
import {
  contactKey,
  entryOf,
  forgetInvite,
  memberContext,
  noteMemberIds,
  ownKeys,
  rememberContact,
  requireSyncing,
} from "./member-trust";
import { fetchRotationPlan, type RotationPlan } from "./rotation-plan";
import { FINGERPRINT_MISMATCH, MEMBER_GONE } from "./texts";

interface ListedMember {
  accountId: string;
  email: string;
  role: string;
  owner: boolean;
  publicKey: string;
}

export interface MemberView {
  accountId: string;
  email: string;
  role: string;
  owner: boolean;
  you: boolean;
  fingerprint: string;
  /** their entry is pinned; null when this device doesn't know the vault's members */
  pinned: boolean | null;
  /** the key the user confirmed for them earlier */
  confirmed: boolean;
  /** they have a different key than the one the user confirmed */
  keyChanged: boolean;
}

async function fetchMembers(
  host: SharingHost,
  vaultId: string,
): Promise<{ members: ListedMember[]; invites: unknown[] }> {
  const answer = await host.request(`/v1/vaults/${encodeURIComponent(vaultId)}/members`);
  const list: unknown[] = Array.isArray(answer.members) ? answer.members : [];
  const members = list
    .filter((raw): raw is Record<string, unknown> => typeof raw === "object" && raw !== null)
    .filter((m) => typeof m.accountId === "string" && typeof m.publicKey === "string")
    .map((m) => ({
      accountId: m.accountId as string,
      email: typeof m.email === "string" ? m.email : "",
      role: typeof m.role === "string" ? m.role : "viewer",
      owner: m.owner === true,
      publicKey: m.publicKey as string,
    }));
  return { members, invites: Array.isArray(answer.invites) ? answer.invites : [] };
}

function keyBytes(text: string): Bytes | null {
  try {
    return fromBase64Url(text);
  } catch {
    return null;
  }
}

export async function vaultMembers(
  host: SharingHost,
  vaultId: string,
): Promise<{ members: MemberView[]; invites: unknown[] }> {
  await requireSyncing(host);
  const listed = await fetchMembers(host, vaultId);
  let pins: MemberPins | null;
  try {
    pins = await memberPins(host, vaultId);
  } catch {
    pins = null;
  }
  const known =
    pins !== null && (pins.source === "manifest" || pins.source === "local")
      ? new Set(pins.entries)
      : null;
  const own = await ownKeys(host);
  const pairs: [string, string][] = [];
  const members: MemberView[] = [];
  for (const m of listed.members) {
    const entry = await entryOf(m.accountId, m.publicKey).catch(() => "");
    const pinned = known === null ? null : known.has(entry);
    if (pinned === true) pairs.push([entry, m.accountId]);
    const contact = await contactKey(host, m.accountId);
    members.push({
      accountId: m.accountId,
      email: m.email,
      role: m.role,
      owner: m.owner,
      you: m.accountId === own.accountId,
      fingerprint: await fingerprintOrEmpty(keyBytes(m.publicKey)),
      pinned,
      confirmed: contact === m.publicKey,
      keyChanged: contact !== undefined && contact !== m.publicKey,
    });
  }
  await noteMemberIds(host, vaultId, pairs);
  return { members, invites: listed.invites };
}

/** The user compared fingerprints with a member: their key joins the manifest and the contacts. */
export async function confirmMember(
  host: SharingHost,
  vaultId: string,
  accountId: string,
  typedFingerprint: string,
): Promise<void> {
  await requireSyncing(host);
  await host.sync();
  const member = (await fetchMembers(host, vaultId)).members.find((m) => m.accountId === accountId);
  if (member === undefined) throw new Error(MEMBER_GONE);
  const key = keyBytes(member.publicKey);
  if (key === null || !(await fingerprintMatches(typedFingerprint, key)))
    throw new Error(FINGERPRINT_MISMATCH);
  // Only managers write the manifest; anyone may remember whom they checked.
  if ((await memberContext(host, vaultId)).manager) {
    const entry = await entryOf(accountId, member.publicKey);
    await updateManifest(host, vaultId, { add: [entry], known: new Map([[entry, accountId]]) });
  }
  await rememberContact(host, accountId, member.publicKey);
}

export async function setMemberRole(
  host: SharingHost,
  vaultId: string,
  accountId: string,
  role: VaultRole,
): Promise<void> {
  await requireSyncing(host);
  await host.request(
    `/v1/vaults/${encodeURIComponent(vaultId)}/members/${encodeURIComponent(accountId)}`,
    "PATCH",
    { role },
  );
}

export async function leaveVault(host: SharingHost, vaultId: string): Promise<void> {
  await requireSyncing(host);
  const own = await ownKeys(host);
  await host.request(
    `/v1/vaults/${encodeURIComponent(vaultId)}/members/${own.accountId}`,
    "DELETE",
    {},
  );
  await host.sync();
}

export async function cancelInvitation(
  host: SharingHost,
  inviteId: string,
  vaultId?: string,
): Promise<void> {
  await requireSyncing(host);
  let plan: RotationPlan | undefined;
  if (vaultId !== undefined) plan = await fetchRotationPlan(host, vaultId).catch(() => undefined);
  await host.request(`/v1/invites/${encodeURIComponent(inviteId)}`, "DELETE", {});
  if (vaultId === undefined) return;
  const ctx = await memberContext(host, vaultId);
  const invited = plan?.invites.find((i) => i.id === inviteId);
  const recipientId = ctx.invites[inviteId] ?? invited?.recipientId;
  if (recipientId === undefined) return;
  await host.sync();
  try {
    await updateManifest(
      host,
      vaultId,
      plan === undefined
        ? { removeAccountId: recipientId }
        : { removeAccountId: recipientId, plan },
    );
  } catch {
    // The invitation is gone either way; a stale entry only widens who may be re-invited.
  }
  await forgetInvite(host, vaultId, inviteId);
}
