/**
 * Invitations and key updates carry an HMAC whose key only the two parties can derive (ECDH of
 * their account keys); a key update also mixes in the previous vault key, so only someone who
 * held it can hand out the next one.
 */
import { type Bytes, concatBytes, wipe } from "../engine/crypto/bytes";
import { constantTimeEqual } from "../engine/crypto/constant-time";
import { fromBase64Url, fromUtf8, toBase64Url, utf8 } from "../engine/crypto/encoding";
import { hkdfSha256, hmac, p256SharedSecret } from "../engine/crypto/primitives";
import { openSealedBlob, sealToPublicKey } from "../engine/crypto/sealed-blob";
import { sharingLabels } from "./labels";
import {
  BAD_VAULT_KEY,
  INVITE_PROOF_MALFORMED,
  INVITE_UNVERIFIED,
  REKEY_PROOF_MALFORMED,
  REKEY_UNVERIFIED,
} from "./texts";

interface ProofKeyInput {
  ownPrivate: Bytes;
  peerPublic: Bytes;
  /** SPKI of the sender (inviter, rotating manager) then of the recipient */
  senderPublic: Bytes;
  recipientPublic: Bytes;
  info: string;
  extra?: Bytes;
}

async function proofKey(input: ProofKeyInput): Promise<Bytes> {
  const shared = await p256SharedSecret(input.ownPrivate, input.peerPublic);
  const ikm = input.extra === undefined ? shared : concatBytes(shared, input.extra);
  try {
    return await hkdfSha256(
      ikm,
      new Uint8Array(0),
      concatBytes(utf8(input.info), input.senderPublic, input.recipientPublic),
      32,
    );
  } finally {
    wipe(shared);
    wipe(ikm);
  }
}

async function mac(key: Bytes, fields: readonly unknown[]): Promise<Bytes> {
  try {
    return await hmac("SHA-256", key, utf8(JSON.stringify(fields)));
  } finally {
    wipe(key);
  }
}

function decodeProof(proof: unknown, malformed: string): Bytes {
  if (typeof proof !== "string") throw new Error(malformed);
  try {
    return fromBase64Url(proof);
  } catch {
    throw new Error(malformed);
  }
}

function vaultKeyOf(bytes: Bytes): Bytes {
  if (bytes.length !== 32) throw new Error(BAD_VAULT_KEY);
  return bytes;
}

export interface InvitationParts {
  vaultId: string;
  inviterId: string;
  recipientId: string;
  role: string;
  sealedKey: string;
  sealedName: string;
}

const invitationFields = (p: InvitationParts) => [
  sharingLabels.invite,
  p.vaultId,
  p.inviterId,
  p.recipientId,
  p.role,
  p.sealedKey,
  p.sealedName,
];

export interface NewInvitation {
  vaultId: string;
  inviterId: string;
  inviterPrivate: Bytes;
  inviterPublic: Bytes;
  recipientId: string;
  recipientPublic: Bytes;
  role: string;
  vaultKey: Bytes;
  vaultName: string;
}

export async function makeInvitation(
  input: NewInvitation,
): Promise<{ sealedKey: string; sealedName: string; proof: string }> {
  const sealedKey = toBase64Url(
    await sealToPublicKey(
      input.recipientPublic,
      vaultKeyOf(input.vaultKey),
      sharingLabels.vaultKeyShare(input.vaultId),
    ),
  );
  const sealedName = toBase64Url(
    await sealToPublicKey(
      input.recipientPublic,
      utf8(input.vaultName),
      sharingLabels.vaultNameShare(input.vaultId),
    ),
  );
  const key = await proofKey({
    ownPrivate: input.inviterPrivate,
    peerPublic: input.recipientPublic,
    senderPublic: input.inviterPublic,
    recipientPublic: input.recipientPublic,
    info: sharingLabels.inviteAuth,
  });
  const proof = await mac(key, invitationFields({ ...input, sealedKey, sealedName }));
  return { sealedKey, sealedName, proof: toBase64Url(proof) };
}

export interface ReceivedInvitation extends InvitationParts {
  proof: unknown;
  inviterPublic: Bytes;
  recipientPrivate: Bytes;
  recipientPublic: Bytes;
}

/** Checks the proof first; only then opens the key and the name. */
export async function openInvitation(
  input: ReceivedInvitation,
): Promise<{ vaultKey: Bytes; vaultName: string }> {
  const proof = decodeProof(input.proof, INVITE_PROOF_MALFORMED);
  const key = await proofKey({
    ownPrivate: input.recipientPrivate,
    peerPublic: input.inviterPublic,
    senderPublic: input.inviterPublic,
    recipientPublic: input.recipientPublic,
    info: sharingLabels.inviteAuth,
  });
  if (!constantTimeEqual(await mac(key, invitationFields(input)), proof))
    throw new Error(INVITE_UNVERIFIED);
  const vaultKey = vaultKeyOf(
    await openSealedBlob(
      input.recipientPrivate,
      fromBase64Url(input.sealedKey),
      sharingLabels.vaultKeyShare(input.vaultId),
    ),
  );
  const vaultName = fromUtf8(
    await openSealedBlob(
      input.recipientPrivate,
      fromBase64Url(input.sealedName),
      sharingLabels.vaultNameShare(input.vaultId),
    ),
  );
  return { vaultKey, vaultName };
}

interface KeyUpdateParts {
  vaultId: string;
  version: number;
  fromId: string;
  recipientId: string;
  sealedKey: string;
}

const keyUpdateFields = (p: KeyUpdateParts) => [
  sharingLabels.rekey,
  p.vaultId,
  p.version,
  p.fromId,
  p.recipientId,
  p.sealedKey,
];

export interface NewKeyUpdate {
  vaultId: string;
  version: number;
  fromId: string;
  senderPrivate: Bytes;
  senderPublic: Bytes;
  recipientId: string;
  recipientPublic: Bytes;
  newKey: Bytes;
  previousKey: Bytes;
}

export async function makeKeyUpdate(
  input: NewKeyUpdate,
): Promise<{ sealedKey: string; proof: string }> {
  vaultKeyOf(input.newKey);
  vaultKeyOf(input.previousKey);
  const sealedKey = toBase64Url(
    await sealToPublicKey(
      input.recipientPublic,
      input.newKey,
      sharingLabels.vaultKeyRotate(input.vaultId, input.version),
    ),
  );
  const key = await proofKey({
    ownPrivate: input.senderPrivate,
    peerPublic: input.recipientPublic,
    senderPublic: input.senderPublic,
    recipientPublic: input.recipientPublic,
    info: sharingLabels.rekeyAuth,
    extra: input.previousKey,
  });
  const proof = await mac(key, keyUpdateFields({ ...input, sealedKey }));
  return { sealedKey, proof: toBase64Url(proof) };
}

export interface ReceivedKeyUpdate extends KeyUpdateParts {
  proof: unknown;
  senderPublic: Bytes;
  recipientPrivate: Bytes;
  recipientPublic: Bytes;
  previousKey: Bytes;
}

export async function openKeyUpdate(input: ReceivedKeyUpdate): Promise<Bytes> {
  vaultKeyOf(input.previousKey);
  const proof = decodeProof(input.proof, REKEY_PROOF_MALFORMED);
  const key = await proofKey({
    ownPrivate: input.recipientPrivate,
    peerPublic: input.senderPublic,
    senderPublic: input.senderPublic,
    recipientPublic: input.recipientPublic,
    info: sharingLabels.rekeyAuth,
    extra: input.previousKey,
  });
  if (!constantTimeEqual(await mac(key, keyUpdateFields(input)), proof))
    throw new Error(REKEY_UNVERIFIED);
  return vaultKeyOf(
    await openSealedBlob(
      input.recipientPrivate,
      fromBase64Url(input.sealedKey),
      sharingLabels.vaultKeyRotate(input.vaultId, input.version),
    ),
  );
}
