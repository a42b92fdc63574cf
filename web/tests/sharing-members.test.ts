import { describe, expect, it } from "vitest";
import { fromBase64Url, toBase64Url } from "../src/engine/crypto/encoding";
import { randomBytes } from "../src/engine/crypto/primitives";
import { listItems, saveItem } from "../src/engine/items/item-ops";
import { createVault, listVaults } from "../src/engine/items/vault-ops";
import { openItem } from "../src/engine/records/item-seal";
import { sealVaultName } from "../src/engine/records/vault-name";
import {
  acceptInvitation,
  findRecipient,
  inviteMember,
  listInvitations,
} from "../src/sharing/invitations";
import { removeMember, rotateVaultKey } from "../src/sharing/member-removal";
import { vaultMembers } from "../src/sharing/members";
import { rotateKey } from "../src/sharing/rotation";
import { makeKeyUpdate } from "../src/sharing/proofs";
import { memberPins } from "../src/sharing/member-pins";
import { updateManifest } from "../src/sharing/manifest-update";
import { renameSharedVault } from "../src/sharing/vault-rename";
import * as texts from "../src/sharing/texts";
import { editJson, sharingAccount, type SharingAccount } from "./support/sharing-accounts";
import { haveServer, useTestServer } from "./support/test-server";

async function share(
  from: SharingAccount,
  to: SharingAccount,
  vaultId: string,
  role: "viewer" | "editor" | "manager" = "editor",
) {
  const found = await findRecipient(from.host, to.email);
  await inviteMember(from.host, vaultId, found, role, await to.fingerprint());
  const invitation = (await listInvitations(to.host)).find((i) => i.vaultId === vaultId);
  if (invitation === undefined) throw new Error("no invitation");
  await acceptInvitation(to.host, invitation.id, await from.fingerprint());
}

async function saveIn(account: SharingAccount, vaultId: string, title: string, id?: string) {
  return saveItem(account.engine, {
    ...(id === undefined ? {} : { id }),
    vaultId,
    overview: { category: "login", title },
    details: { fields: { username: "u", password: "p-" + title } },
  });
}

const titles = async (a: SharingAccount, vaultId: string) =>
  (await listItems(a.engine))
    .filter((i) => i.vaultId === vaultId)
    .map((i) => i.overview.title)
    .sort();

const vaultKeyOf = async (a: SharingAccount, vaultId: string) => {
  const key = (await a.engine.requireSession()).vaultKeys[vaultId];
  if (key === undefined) throw new Error("no key");
  return fromBase64Url(key);
};

describe.runIf(haveServer)("vault members against the real server", () => {
  const server = useTestServer();
  const three = () =>
    Promise.all([
      sharingAccount(server().url),
      sharingAccount(server().url),
      sharingAccount(server().url),
    ]);

  it("invites only with a confirmed fingerprint; both sides edit the shared vault", async () => {
    const [a, b] = await three();
    const vault = await createVault(a.engine, "Family");
    const found = await findRecipient(a.host, ` ${b.email.toUpperCase()} `);
    expect(found).toMatchObject({
      email: b.email,
      confirmed: false,
      keyChanged: false,
      fingerprint: await b.fingerprint(),
    });

    const invitesSent = () =>
      a.requests.filter((r) => r.path.endsWith("/invites") && r.method === "POST").length;
    await expect(inviteMember(a.host, vault.id, found, "editor")).rejects.toThrow(
      texts.CONFIRM_RECIPIENT,
    );
    await expect(inviteMember(a.host, vault.id, found, "editor", "0000 0000")).rejects.toThrow(
      texts.CONFIRM_RECIPIENT,
    );
    expect(invitesSent()).toBe(0);
    const typed = (await b.fingerprint()).toUpperCase().replaceAll(" ", "-");
    await inviteMember(a.host, vault.id, found, "editor", typed);
    expect((await findRecipient(a.host, b.email)).confirmed).toBe(true);

    const [invitation] = await listInvitations(b.host);
    expect(invitation).toMatchObject({
      vaultId: vault.id,
      vaultName: "Family",
      role: "editor",
      proofValid: true,
      verified: false,
    });
    expect(invitation?.from).toEqual({ email: a.email, fingerprint: await a.fingerprint() });
    await expect(acceptInvitation(b.host, invitation?.id ?? "")).rejects.toThrow(
      texts.CONFIRM_INVITER,
    );
    await acceptInvitation(b.host, invitation?.id ?? "", await a.fingerprint());
    expect((await listVaults(b.engine)).find((v) => v.id === vault.id)).toMatchObject({
      name: "Family",
      role: "editor",
      shared: true,
    });

    const fromB = await saveIn(b, vault.id, "Router");
    await b.engine.sync();
    await a.engine.sync();
    expect(await titles(a, vault.id)).toEqual(["Router"]);
    await saveIn(a, vault.id, "Router (new)", fromB.id);
    await a.engine.sync();
    await b.engine.sync();
    expect(await titles(b, vault.id)).toEqual(["Router (new)"]);

    const { members } = await vaultMembers(a.host, vault.id);
    expect(members.map((m) => [m.email, m.role, m.you, m.pinned]).sort()).toEqual(
      [
        [a.email, "manager", true, true],
        [b.email, "editor", false, true],
      ].sort(),
    );
    expect((await b.engine.state()).syncError).toBeNull();
  });

  it("removing a member rotates the key: what is saved afterwards opens for the others, not for them", async () => {
    const [a, b, c] = await three();
    const vault = await createVault(a.engine, "Team");
    await share(a, b, vault.id);
    await share(a, c, vault.id);
    await saveIn(a, vault.id, "Before");
    await a.engine.sync();
    await c.engine.sync();
    const keyOfC = await vaultKeyOf(c, vault.id);
    expect(await titles(c, vault.id)).toEqual(["Before"]);

    const phases = new Set<string>();
    await removeMember(
      a.host,
      vault.id,
      (await findRecipient(a.host, c.email)).accountId,
      (phase) => phases.add(phase),
    );
    expect([...phases]).toEqual(["sealing", "uploading", "saving"]);
    const after = await saveIn(a, vault.id, "After");
    await a.engine.sync();
    await b.engine.sync();
    await c.engine.sync();
    expect(await titles(b, vault.id)).toEqual(["After", "Before"]);
    expect(await titles(c, vault.id)).toEqual([]);
    expect(
      Buffer.from(await vaultKeyOf(b, vault.id)).equals(Buffer.from(await vaultKeyOf(a, vault.id))),
    ).toBe(true);
    const row = (await a.engine.loadCache()).items[after.id];
    if (row === undefined) throw new Error("no row");
    await expect(openItem(keyOfC, vault.id, after.id, row)).rejects.toThrow();
    const { members } = await vaultMembers(a.host, vault.id);
    expect(members.map((m) => m.email).sort()).toEqual([a.email, b.email].sort());
    expect((await b.engine.state()).syncError).toBeNull();
  });

  it("a key update made with a wrong previous key is not taken; the real one is", async () => {
    const [a, b, c] = await three();
    const vault = await createVault(a.engine, "Keys");
    await share(a, b, vault.id);
    await share(a, c, vault.id);
    const before = await vaultKeyOf(b, vault.id);
    const aSession = await a.engine.requireSession();
    const bSession = await b.engine.requireSession();
    const bAccountId = (await b.engine.requireProfile()).accountId;
    await rotateVaultKey(a.host, vault.id);
    const forged = { proof: "" };
    b.rewrite = async (path, method, answer) => {
      if (path !== "/v1/vaults" || method !== "GET") return answer;
      return editJson(answer, async (body) => {
        for (const row of body.vaults as Record<string, unknown>[]) {
          if (row.id !== vault.id) continue;
          const pending = row.pendingKeys as Record<string, unknown>[];
          expect(pending).toHaveLength(1);
          const update = await makeKeyUpdate({
            vaultId: vault.id,
            version: pending[0]?.keyVersion as number,
            fromId: pending[0]?.fromId as string,
            senderPrivate: fromBase64Url(aSession.privateKey),
            senderPublic: fromBase64Url(aSession.publicKey),
            recipientId: bAccountId,
            recipientPublic: fromBase64Url(bSession.publicKey),
            newKey: randomBytes(32),
            previousKey: randomBytes(32),
          });
          forged.proof = update.proof;
          row.pendingKeys = [{ ...pending[0], ...update }];
        }
      });
    };
    await b.engine.sync();
    expect(forged.proof).not.toBe("");
    expect(Buffer.from(await vaultKeyOf(b, vault.id)).equals(Buffer.from(before))).toBe(true);
    expect(b.requests.some((r) => r.path === `/v1/vaults/${vault.id}/key`)).toBe(false);

    b.rewrite = null;
    await b.engine.sync();
    expect(
      Buffer.from(await vaultKeyOf(b, vault.id)).equals(Buffer.from(await vaultKeyOf(a, vault.id))),
    ).toBe(true);
    await saveIn(b, vault.id, "After rotation");
    await b.engine.sync();
    await a.engine.sync();
    expect(await titles(a, vault.id)).toEqual(["After rotation"]);
  });

  it("a forged invitation and a malformed proof are listed as unverified and can't be accepted", async () => {
    const [a, b, mallory] = await three();
    const vault = await createVault(a.engine, "Real");
    await inviteMember(
      a.host,
      vault.id,
      await findRecipient(a.host, b.email),
      "viewer",
      await b.fingerprint(),
    );
    const malloryKey = (await mallory.engine.requireSession()).publicKey;
    // The server claims someone else's key made the invitation, or hands out garbage as the proof.
    for (const [tamper, text] of [
      [
        (i: Record<string, unknown>) =>
          ((i.inviter as Record<string, unknown>).publicKey = malloryKey),
        texts.INVITE_UNVERIFIED,
      ],
      [(i: Record<string, unknown>) => (i.proof = "not*base64url"), texts.INVITE_PROOF_MALFORMED],
      [(i: Record<string, unknown>) => (i.role = "manager"), texts.INVITE_UNVERIFIED],
    ] as const) {
      b.rewrite = (path, method, answer) =>
        path === "/v1/invites"
          ? editJson(answer, (body) => {
              (body.invites as Record<string, unknown>[]).forEach(tamper);
            })
          : Promise.resolve(answer);
      const [listed] = await listInvitations(b.host);
      expect(listed).toMatchObject({ proofValid: false, verified: false, vaultName: null });
      const refused = acceptInvitation(b.host, listed?.id ?? "", await a.fingerprint());
      await expect(refused).rejects.toThrow(texts.INVITATION_UNVERIFIED);
      await refused.catch((e: unknown) => {
        expect((e as Error).cause).toEqual(new Error(text));
      });
    }
    expect(b.requests.some((r) => r.path.endsWith("/accept"))).toBe(false);
    b.rewrite = null;
    expect((await listInvitations(b.host))[0]).toMatchObject({
      proofValid: true,
      vaultName: "Real",
    });
  });

  it("a server that swaps a member's key is caught by the pins", async () => {
    const [a, b, c] = await three();
    const vault = await createVault(a.engine, "Pinned");
    await share(a, b, vault.id);
    const swapped = (await c.engine.requireSession()).publicKey;
    const aAccountId = (await a.engine.requireProfile()).accountId;
    a.rewrite = (path, _method, answer) => {
      if (path === `/v1/vaults/${vault.id}/rotation`) {
        return editJson(answer, (body) => {
          for (const m of body.members as Record<string, unknown>[])
            if (m.accountId !== aAccountId) m.publicKey = swapped;
        });
      }
      if (path === "/v1/keys/lookup")
        return editJson(answer, (body) => {
          body.publicKey = swapped;
        });
      return Promise.resolve(answer);
    };
    await expect(rotateVaultKey(a.host, vault.id)).rejects.toThrow(texts.ONE_UNVERIFIED);
    expect(a.requests.some((r) => r.path.endsWith("/rotate"))).toBe(false);
    const found = await findRecipient(a.host, b.email);
    expect(found).toMatchObject({ confirmed: false, keyChanged: true });
    await expect(inviteMember(a.host, vault.id, found, "viewer")).rejects.toThrow(
      texts.recipientKeyChanged(b.email),
    );
    a.rewrite = null;
    await rotateVaultKey(a.host, vault.id);
  });

  it("two managers renaming at once: one write wins, the other goes on top of it", async () => {
    const [a, b] = await three();
    const vault = await createVault(a.engine, "Name");
    await share(a, b, vault.id, "manager");
    const start = (await memberPins(a.host, vault.id)).counter;
    let raced = false;
    b.before = async (path, method) => {
      if (raced || method !== "PATCH" || path !== `/v1/vaults/${vault.id}`) return;
      raced = true;
      await renameSharedVault(a.host, vault.id, "From A");
    };
    await renameSharedVault(b.host, vault.id, "From B");
    expect(raced).toBe(true);
    const patches = b.requests.filter(
      (r) => r.method === "PATCH" && r.path === `/v1/vaults/${vault.id}`,
    );
    expect(patches).toHaveLength(2);
    await a.engine.sync();
    const pins = await memberPins(a.host, vault.id);
    expect(pins).toMatchObject({ source: "manifest", name: "From B", counter: start + 2 });
    expect(pins.entries).toHaveLength(2);
    expect((await listVaults(a.engine)).find((v) => v.id === vault.id)?.name).toBe("From B");
  });

  it("a member who can't be verified is still removed, the key stays until a later sync can rotate it", async () => {
    const [a, b, c] = await three();
    const vault = await createVault(a.engine, "Flagged");
    await share(a, b, vault.id);
    await share(a, c, vault.id);
    const cAccountId = (await c.engine.requireProfile()).accountId;
    const bAccountId = (await b.engine.requireProfile()).accountId;
    const swapped = (await c.engine.requireSession()).publicKey;
    a.rewrite = (path, _method, answer) =>
      path === `/v1/vaults/${vault.id}/rotation`
        ? editJson(answer, (body) => {
            for (const m of body.members as Record<string, unknown>[])
              if (m.accountId === bAccountId) m.publicKey = swapped;
          })
        : Promise.resolve(answer);
    await expect(removeMember(a.host, vault.id, cAccountId)).rejects.toThrow(
      "They were removed, but someone in this vault can't be verified (their key isn't one a manager shared it with), so its key wasn't rotated.",
    );
    expect(a.requests.some((r) => r.path.endsWith("/rotate"))).toBe(false);
    expect((await vaultMembers(a.host, vault.id)).members.map((m) => m.email).sort()).toEqual(
      [a.email, b.email].sort(),
    );
    expect((await a.engine.state()).syncError).toBe(texts.ONE_UNVERIFIED);
    const row = () =>
      a.engine.loadCache().then((cache) => cache.vaults.find((v) => v.id === vault.id));
    expect(await row()).toMatchObject({ needsRotation: true, keyVersion: 1 });

    a.rewrite = null;
    await a.engine.sync();
    expect(await row()).toMatchObject({ needsRotation: false, keyVersion: 2, memberKeyVersion: 2 });
    expect((await a.engine.state()).syncError).toBeNull();
    await b.engine.sync();
    expect(
      Buffer.from(await vaultKeyOf(b, vault.id)).equals(Buffer.from(await vaultKeyOf(a, vault.id))),
    ).toBe(true);
  });

  it("a rotation waits for the vault's unsynced changes", async () => {
    const [a, b] = await three();
    const vault = await createVault(a.engine, "Busy");
    await share(a, b, vault.id);
    a.control.offline = true;
    await saveIn(a, vault.id, "Unsent");
    await expect(rotateKey(a.host, vault.id)).rejects.toThrow(texts.STILL_SYNCING);
    a.control.offline = false;
    expect(await rotateVaultKey(a.host, vault.id)).toBe(2);
    await b.engine.sync();
    expect(await titles(b, vault.id)).toEqual(["Unsent"]);
  });

  it("refuses a member list too long for the name record before sending it", async () => {
    const [a] = await three();
    const vault = await createVault(a.engine, "Crowded");
    const many = Array.from({ length: 150 }, () => toBase64Url(randomBytes(16)));
    const patches = () => a.requests.filter((r) => r.method === "PATCH").length;
    const before = patches();
    await expect(updateManifest(a.host, vault.id, { add: many })).rejects.toThrow(
      texts.TOO_MANY_MEMBERS,
    );
    expect(patches()).toBe(before);
    await updateManifest(a.host, vault.id, { add: many.slice(0, 100) });
    expect((await memberPins(a.host, vault.id)).entries).toHaveLength(101);
  });

  it("a member list rolled back or forked by the server doesn't replace the one the device pinned", async () => {
    const [a, b, c] = await three();
    const vault = await createVault(a.engine, "History");
    await share(a, b, vault.id);
    await b.engine.sync();
    const old = (await b.engine.loadCache()).vaults.find((v) => v.id === vault.id)?.encName;
    await share(a, c, vault.id);
    await b.engine.sync();
    const pinned = await memberPins(b.host, vault.id);
    expect(pinned).toMatchObject({ source: "manifest" });
    expect(pinned.entries).toHaveLength(3);

    const serve = (encName: string) => {
      b.rewrite = (path, method, answer) =>
        path === "/v1/vaults" && method === "GET"
          ? editJson(answer, (body) => {
              for (const row of body.vaults as Record<string, unknown>[])
                if (row.id === vault.id) row.encName = encName;
            })
          : Promise.resolve(answer);
    };
    serve(old ?? "");
    await b.engine.sync();
    expect(await memberPins(b.host, vault.id)).toMatchObject({
      source: "local",
      replayed: true,
      forked: false,
      entries: pinned.entries,
    });
    expect((await b.engine.state()).syncError).toBeNull();

    const mallory = toBase64Url(randomBytes(16));
    const forged = await sealVaultName(await vaultKeyOf(b, vault.id), vault.id, {
      name: pinned.name,
      members: [...pinned.entries.slice(1), mallory],
      counter: pinned.counter,
    });
    serve(forged);
    await b.engine.sync();
    expect(await memberPins(b.host, vault.id)).toMatchObject({
      source: "local",
      forked: true,
      entries: pinned.entries,
    });
    expect((await b.engine.state()).syncError).toBe(texts.FORKED_MANIFEST);
    b.rewrite = null;
    await b.engine.sync();
    expect((await b.engine.state()).syncError).toBeNull();
  });
});
