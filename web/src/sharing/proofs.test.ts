import { describe, expect, it } from "vitest";
import { toBase64Url } from "../engine/crypto/encoding";
import { generateP256KeyPair, randomBytes } from "../engine/crypto/primitives";
import { makeInvitation, makeKeyUpdate, openInvitation, openKeyUpdate } from "./proofs";
import * as texts from "./texts";

const VAULT = "7c9e6679-7425-40de-944b-e07fc1f90ae7";
const INVITER = "0f8fad5b-d9cb-469f-a165-70867728950e";
const RECIPIENT = "9b2d3f1e-3a6c-4f0e-8a3b-1f2e3d4c5b6a";

describe("invitation proofs", async () => {
  const inviter = await generateP256KeyPair();
  const recipient = await generateP256KeyPair();
  const stranger = await generateP256KeyPair();
  const vaultKey = randomBytes(32);
  const sent = await makeInvitation({
    vaultId: VAULT,
    inviterId: INVITER,
    inviterPrivate: inviter.privateKey,
    inviterPublic: inviter.publicKey,
    recipientId: RECIPIENT,
    recipientPublic: recipient.publicKey,
    role: "editor",
    vaultKey,
    vaultName: "Family",
  });
  const received = {
    vaultId: VAULT,
    inviterId: INVITER,
    recipientId: RECIPIENT,
    role: "editor",
    ...sent,
    inviterPublic: inviter.publicKey,
    recipientPrivate: recipient.privateKey,
    recipientPublic: recipient.publicKey,
  };

  it("opens for the recipient with the inviter's key", async () => {
    const opened = await openInvitation(received);
    expect(opened.vaultName).toBe("Family");
    expect(toBase64Url(opened.vaultKey)).toBe(toBase64Url(vaultKey));
  });

  it.each([
    [
      "a stranger's key claimed as the inviter's",
      { inviterPublic: stranger.publicKey },
      texts.INVITE_UNVERIFIED,
    ],
    ["another role", { role: "manager" }, texts.INVITE_UNVERIFIED],
    ["another vault", { vaultId: "11111111-2222-4333-8444-555555555555" }, texts.INVITE_UNVERIFIED],
    ["a proof that isn't base64url", { proof: "a+b/c=" }, texts.INVITE_PROOF_MALFORMED],
    ["no proof", { proof: 42 }, texts.INVITE_PROOF_MALFORMED],
    ["a proof of another length", { proof: toBase64Url(randomBytes(16)) }, texts.INVITE_UNVERIFIED],
  ])("refuses %s", async (_name, change, text) => {
    await expect(openInvitation({ ...received, ...change })).rejects.toThrow(text);
  });

  it("refuses a forged invitation: the proof made with a key pair other than the inviter's", async () => {
    const forged = await makeInvitation({
      vaultId: VAULT,
      inviterId: INVITER,
      inviterPrivate: stranger.privateKey,
      inviterPublic: inviter.publicKey,
      recipientId: RECIPIENT,
      recipientPublic: recipient.publicKey,
      role: "editor",
      vaultKey: randomBytes(32),
      vaultName: "Family",
    });
    await expect(openInvitation({ ...received, ...forged })).rejects.toThrow(
      texts.INVITE_UNVERIFIED,
    );
  });
});

describe("key update proofs", async () => {
  const sender = await generateP256KeyPair();
  const member = await generateP256KeyPair();
  const previousKey = randomBytes(32);
  const newKey = randomBytes(32);
  const base = { vaultId: VAULT, version: 3, fromId: INVITER, recipientId: RECIPIENT };
  const update = await makeKeyUpdate({
    ...base,
    senderPrivate: sender.privateKey,
    senderPublic: sender.publicKey,
    recipientPublic: member.publicKey,
    newKey,
    previousKey,
  });
  const received = {
    ...base,
    ...update,
    senderPublic: sender.publicKey,
    recipientPrivate: member.privateKey,
    recipientPublic: member.publicKey,
    previousKey,
  };

  it("opens with the previous key", async () => {
    expect(toBase64Url(await openKeyUpdate(received))).toBe(toBase64Url(newKey));
  });

  it.each([
    ["a wrong previous key", { previousKey: randomBytes(32) }, texts.REKEY_UNVERIFIED],
    ["another version", { version: 4 }, texts.REKEY_UNVERIFIED],
    ["a malformed proof", { proof: "!!" }, texts.REKEY_PROOF_MALFORMED],
    ["a previous key of the wrong size", { previousKey: randomBytes(31) }, texts.BAD_VAULT_KEY],
  ])("refuses %s", async (_name, change, text) => {
    await expect(openKeyUpdate({ ...received, ...change })).rejects.toThrow(text);
  });

  it("refuses to make an update for a key that isn't 32 bytes", async () => {
    const input = {
      ...base,
      senderPrivate: sender.privateKey,
      senderPublic: sender.publicKey,
      recipientPublic: member.publicKey,
      previousKey,
    };
    await expect(makeKeyUpdate({ ...input, newKey: randomBytes(16) })).rejects.toThrow(
      texts.BAD_VAULT_KEY,
    );
  });
});
