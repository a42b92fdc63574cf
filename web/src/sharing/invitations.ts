import type { Bytes } from "../engine/crypto/bytes";
import { isUuid } from "../engine/core/vault-keys";
import { fromBase64Url } from "../engine/crypto/encoding";
import { keyFingerprint } from "../engine/crypto/fingerprint";
import type { VaultRole } from "../engine/records/types";
import { fingerprintMatches, fingerprintOrEmpty } from "./fingerprint-match";
import type { SharingHost } from "./host";
import { updateManifest } from "./manifest-update";
import {
  contactKey,
  entryOf,
  memberContext,
  noteInvite,
  ownKeys,
  rememberContact,
  requireSyncing,
  wrapJoinedKey,
} from "./member-trust";
import { openInvitation, makeInvitation } from "./proofs";
import {
  CONFIRM_INVITER,
  CONFIRM_RECIPIENT,
  INVITATION_GONE,
  INVITATION_UNVERIFIED,
  ONLY_MANAGER_INVITES,
  OWN_ACCOUNT,
  recipientKeyChanged,
  UNKNOWN_VAULT,
} from "./texts";

export interface Recipient {
  email: string;
  accountId: string;
  publicKey: string;
}

export interface FoundRecipient extends Recipient {
  fingerprint: string;
  confirmed: boolean;
  keyChanged: boolean;
}

function decodeKey(text: unknown): Bytes | null {
  if (typeof text !== "string") return null;
  try {
    return fromBase64Url(text);
  } catch {
    return null;
  }
}

export async function findRecipient(
  host: SharingHost,
  typedEmail: string,
): Promise<FoundRecipient> {
  await requireSyncing(host);
  const email = typedEmail.trim().toLowerCase();
  const profile = await host.requireProfile();
  if (email === profile.email) throw new Error(OWN_ACCOUNT);
  const answer = await host.request("/v1/keys/lookup", "POST", { email });
  const key = decodeKey(answer.publicKey);
  if (!isUuid(answer.accountId) || key === null)
    throw new Error("The server sent an unexpected answer");
  const publicKey = answer.publicKey as string;
  const contact = await contactKey(host, answer.accountId);
  return {
    email,
    accountId: answer.accountId,
    publicKey,
    fingerprint: await keyFingerprint(key),
    confirmed: contact === publicKey,
    keyChanged: contact !== undefined && contact !== publicKey,
  };
}

/** Refuses a key the user hasn't confirmed, unless the fingerprint typed now matches it. */
async function requireConfirmed(
  host: SharingHost,
  person: Recipient,
  typed: string | null | undefined,
  noContact: string,
  changed: string,
) {
  const contact = await contactKey(host, person.accountId);
  if (contact === person.publicKey) return;
  if (await fingerprintMatches(typed, fromBase64Url(person.publicKey))) return;
  throw new Error(contact === undefined ? noContact : changed);
}

export async function inviteMember(
  host: SharingHost,
  vaultId: string,
  recipient: Recipient,
  role: VaultRole,
  typedFingerprint?: string | null,
): Promise<string | null> {
  await requireSyncing(host);
  const ctx = await memberContext(host, vaultId);
  if (ctx.key === null) throw new Error(UNKNOWN_VAULT);
  if (!ctx.manager) throw new Error(ONLY_MANAGER_INVITES);
  await requireConfirmed(
    host,
    recipient,
    typedFingerprint,
    CONFIRM_RECIPIENT,
    recipientKeyChanged(recipient.email),
  );
  await host.sync();
  const entry = await entryOf(recipient.accountId, recipient.publicKey);
  const pins = await updateManifest(host, vaultId, {
    add: [entry],
    known: new Map([[entry, recipient.accountId]]),
  });
  const keys = await ownKeys(host);
  const current = await memberContext(host, vaultId);
  if (current.key === null) throw new Error(UNKNOWN_VAULT);
  const invitation = await makeInvitation({
    vaultId,
    inviterId: keys.accountId,
    inviterPrivate: keys.privateKey,
    inviterPublic: keys.publicKey,
    recipientId: recipient.accountId,
    recipientPublic: fromBase64Url(recipient.publicKey),
    role,
    vaultKey: current.key,
    vaultName: pins.name,
  });
  const answer = await host.request(`/v1/vaults/${vaultId}/invites`, "POST", {
    recipientAccountId: recipient.accountId,
    email: recipient.email,
    role,
    ...invitation,
  });
  const inviteId = isUuid(answer.id) ? answer.id : null;
  if (inviteId !== null) await noteInvite(host, vaultId, inviteId, recipient.accountId);
  if ((await contactKey(host, recipient.accountId)) !== recipient.publicKey)
    await rememberContact(host, recipient.accountId, recipient.publicKey);
  return inviteId;
}

interface RawInvitation {
  id: string;
  vaultId: string;
  role: string;
  sealedKey: string;
  sealedName: string;
  proof: unknown;
  createdAt: unknown;
  inviter: { accountId: string; email: string; publicKey: string };
}

async function fetchInvitations(host: SharingHost): Promise<RawInvitation[]> {
  const answer = await host.request("/v1/invites");
  const list: unknown[] = Array.isArray(answer.invites) ? answer.invites : [];
  return list.filter((raw): raw is RawInvitation => {
    if (typeof raw !== "object" || raw === null) return false;
    const i = raw as Record<string, unknown>;
    if (!isUuid(i.vaultId)) return false;
    const inviter = i.inviter as Record<string, unknown> | null | undefined;
    return typeof inviter === "object" && inviter !== null && typeof inviter.publicKey === "string";
  });
}

async function openRaw(host: SharingHost, invitation: RawInvitation) {
  const keys = await ownKeys(host);
  return openInvitation({
    vaultId: invitation.vaultId,
    inviterId: invitation.inviter.accountId,
    recipientId: keys.accountId,
    role: invitation.role,
    sealedKey: invitation.sealedKey,
    sealedName: invitation.sealedName,
    proof: invitation.proof,
    inviterPublic: fromBase64Url(invitation.inviter.publicKey),
    recipientPrivate: keys.privateKey,
    recipientPublic: keys.publicKey,
  });
}

export interface InvitationView {
  id: string;
  vaultId: string;
  vaultName: string | null;
  role: string;
  from: { email: string; fingerprint: string };
  proofValid: boolean;
  verified: boolean;
  keyChanged: boolean;
  createdAt: unknown;
}

export async function listInvitations(host: SharingHost): Promise<InvitationView[]> {
  await requireSyncing(host);
  const out: InvitationView[] = [];
  for (const invitation of await fetchInvitations(host)) {
    let vaultName: string | null;
    try {
      vaultName = (await openRaw(host, invitation)).vaultName;
    } catch {
      vaultName = null;
    }
    const contact = await contactKey(host, invitation.inviter.accountId);
    const proofValid = vaultName !== null;
    out.push({
      id: invitation.id,
      vaultId: invitation.vaultId,
      vaultName,
      role: invitation.role,
      from: {
        email: invitation.inviter.email,
        fingerprint: await fingerprintOrEmpty(decodeKey(invitation.inviter.publicKey)).catch(
          () => "",
        ),
      },
      proofValid,
      verified: proofValid && contact === invitation.inviter.publicKey,
      keyChanged: contact !== undefined && contact !== invitation.inviter.publicKey,
      createdAt: invitation.createdAt,
    });
  }
  return out;
}

export async function acceptInvitation(
  host: SharingHost,
  inviteId: string,
  typedFingerprint?: string | null,
): Promise<void> {
  await requireSyncing(host);
  const invitation = (await fetchInvitations(host)).find((i) => i.id === inviteId);
  if (invitation === undefined) throw new Error(INVITATION_GONE);
  let vaultKey: Bytes;
  try {
    vaultKey = (await openRaw(host, invitation)).vaultKey;
  } catch (e) {
    throw new Error(INVITATION_UNVERIFIED, { cause: e });
  }
  const inviter = {
    email: invitation.inviter.email,
    accountId: invitation.inviter.accountId,
    publicKey: invitation.inviter.publicKey,
  };
  await requireConfirmed(host, inviter, typedFingerprint, CONFIRM_INVITER, CONFIRM_INVITER);
  const encVaultKey = await wrapJoinedKey(host, invitation.vaultId, vaultKey);
  await host.request(`/v1/invites/${inviteId}/accept`, "POST", { encVaultKey });
  await rememberContact(host, inviter.accountId, inviter.publicKey);
  await host.sync();
}

export async function declineInvitation(host: SharingHost, inviteId: string): Promise<void> {
  await requireSyncing(host);
  await host.request(`/v1/invites/${encodeURIComponent(inviteId)}`, "DELETE", {});
}
