import { describe, expect, it } from "vitest";
import { lock, unlock } from "../src/engine/session/unlock";
import { randomBytes } from "../src/engine/crypto/primitives";
import { listItems, saveItem } from "../src/engine/items/item-ops";
import { listVaults } from "../src/engine/items/vault-ops";
import { sealItem } from "../src/engine/records/item-seal";
import { wrapVaultKey } from "../src/engine/records/vault-key-wrap";
import { sealVaultName } from "../src/engine/records/vault-name";
import { fromBase64Url as decode, toBase64Url } from "../src/engine/crypto/encoding";
import { changePassword } from "../src/engine/session/password-ops";
import type { Engine } from "../src/engine/engine";
import type { UnlockedSession } from "../src/engine/store/records";
import { newLogin, pairedDevices, PASSWORD } from "./support/accounts";
import { haveServer, useTestServer } from "./support/test-server";

async function unlocked(engine: Engine): Promise<UnlockedSession> {
  const session = await engine.session.get("unlocked");
  if (session === undefined) throw new Error("locked");
  return session;
}

describe.runIf(haveServer)("sync rules against the real server", () => {
  const server = useTestServer();

  it("a conflicting update becomes a conflict copy and the counter grows", async () => {
    const { a, b } = await pairedDevices(server().url);
    const item = await newLogin(a.engine, "Mail");
    await a.engine.sync();
    await b.engine.sync();
    b.control.offline = true;
    await saveItem(b.engine, { ...item, overview: { ...item.overview, title: "Mail from B" } });
    await saveItem(a.engine, { ...item, overview: { ...item.overview, title: "Mail from A" } });
    await a.engine.sync();
    b.control.offline = false;
    await b.engine.sync();
    await b.engine.sync();
    const titles = (await listItems(b.engine)).map((i) => i.overview.title);
    expect(titles).toEqual(["Mail from A", "Mail from B (conflict copy)"]);
    expect((await b.engine.state()).conflicts).toBe(1);
    expect((await b.engine.state()).pending).toBe(0);
    await a.engine.sync();
    expect((await listItems(a.engine)).map((i) => i.overview.title)).toEqual(titles);
  });

  it("keeps its vault key when the server answers a different key under the same version", async () => {
    let forged: string | null = null;
    const { b } = await pairedDevices(server().url, async (path, method, answer) => {
      if (forged === null || path !== "/v1/vaults" || method !== "GET") return answer;
      const body = (await answer.json()) as { vaults: { encVaultKey: string }[] };
      for (const row of body.vaults) row.encVaultKey = forged;
      return new Response(JSON.stringify(body), { status: answer.status });
    });
    const item = await newLogin(b.engine, "Keep me");
    await b.engine.sync();
    const before = await unlocked(b.engine);
    const vaultId = item.vaultId;
    const profile = await b.engine.requireProfile();
    const wrap = (keyVersion: number, vaultKey: Uint8Array<ArrayBuffer>) =>
      wrapVaultKey({
        symKey: decode(before.symKey),
        vaultKey,
        vaultId,
        accountId: profile.accountId,
        keyVersion,
        origin: "created",
        primary: true,
      });

    forged = await wrap(1, randomBytes(32));
    await b.engine.sync();
    expect((await unlocked(b.engine)).vaultKeys[vaultId]).toBe(before.vaultKeys[vaultId]);
    expect((await b.engine.loadCache()).vaults[0]?.encVaultKey).not.toBe(forged);
    expect((await listItems(b.engine)).map((i) => i.overview.title)).toEqual(["Keep me"]);

    // Seen version 3 here: a version-2 wrap of the same key is a rollback, even on unlock.
    const trust = await b.engine.loadTrust();
    await b.engine.local.set("vault-trust", { ...trust, [vaultId]: { ...trust[vaultId], hw: 3 } });
    forged = await wrap(2, decode(before.vaultKeys[vaultId] ?? ""));
    await b.engine.sync();
    expect((await b.engine.loadCache()).vaults[0]?.encVaultKey).not.toBe(forged);
    await lock(b.engine);
    await unlock(b.engine, PASSWORD);
    expect(await listVaults(b.engine)).toEqual([]);
    expect(await listItems(b.engine)).toEqual([]);
  });

  it("a change refused for a rotated vault key is sealed again and sent under the new key", async () => {
    const { a, b } = await pairedDevices(server().url);
    const before = await newLogin(a.engine, "Before rotation");
    await a.engine.sync();
    await b.engine.sync();
    b.control.offline = true;
    await newLogin(b.engine, "Made during rotation");

    // Device A turns the vault's key over, as removing a member would.
    const vaultId = before.vaultId;
    const session = await unlocked(a.engine);
    const profile = await a.engine.requireProfile();
    const token = await a.engine.ensureToken();
    const call = (path: string, method = "GET", body?: unknown) =>
      a.engine.http({ serverUrl: server().url, path, method, body, token });
    const plan = (await call(`/v1/vaults/${vaultId}/rotation`)) as {
      keyVersion: number;
      items: { id: string; version: number }[];
    };
    const newKey = randomBytes(32);
    const current = await listItems(a.engine);
    const items = await Promise.all(
      plan.items.map(async ({ id, version }) => {
        const item = current.find((i) => i.id === id);
        return {
          id,
          expectedVersion: version,
          ...(await sealItem(newKey, vaultId, id, {
            overview: item?.overview,
            details: item?.details,
          })),
        };
      }),
    );
    await call(`/v1/vaults/${vaultId}/rotate`, "POST", {
      fromKeyVersion: plan.keyVersion,
      encName: await sealVaultName(newKey, vaultId, { name: "Personal" }),
      expectedEncName: (await a.engine.loadCache()).vaults.find((v) => v.id === vaultId)?.encName,
      encVaultKey: await wrapVaultKey({
        symKey: decode(session.symKey),
        vaultKey: newKey,
        vaultId,
        accountId: profile.accountId,
        keyVersion: plan.keyVersion + 1,
        origin: "created",
        primary: true,
      }),
      items,
      members: [],
    });

    b.control.offline = false;
    b.requests.length = 0;
    await b.engine.sync();
    const state = await b.engine.state();
    expect([state.syncError, state.pending]).toEqual([null, 0]);
    const creates = b.requests
      .filter((r) => r.method === "POST" && r.path === "/v1/items")
      .map((r) => (r.body as { vaultKeyVersion?: number }).vaultKeyVersion);
    expect(creates).toHaveLength(2);
    expect(creates[1]).toBe(plan.keyVersion + 1);
    expect((await unlocked(b.engine)).vaultKeys[vaultId]).toBe(toBase64Url(newKey));
    // What B sent opens with the new key on the other device.
    await a.engine.sync();
    expect((await listItems(a.engine)).map((i) => i.overview.title)).toEqual([
      "Before rotation",
      "Made during rotation",
    ]);
  });

  it("a wrong password on a syncing account fails without sending an SRP proof", async () => {
    const { a } = await pairedDevices(server().url);
    await lock(a.engine);
    a.requests.length = 0;
    await expect(unlock(a.engine, "not the password")).rejects.toThrow("Wrong master password");
    expect(a.requests.map((r) => r.path)).toEqual(["/v1/auth/srp/start"]);
    expect((await a.engine.state()).status).toBe("locked");
  });

  it("a password changed on one device unlocks the other with the new password", async () => {
    const { a, b } = await pairedDevices(server().url);
    await changePassword(a.engine, PASSWORD, "a brand new passphrase");
    await lock(a.engine);
    await unlock(a.engine, "a brand new passphrase");
    await newLogin(a.engine, "After change");
    await a.engine.sync();

    await lock(b.engine);
    await unlock(b.engine, "a brand new passphrase");
    await b.engine.sync();
    expect((await b.engine.state()).syncError).toBeNull();
    expect((await listItems(b.engine)).map((i) => i.overview.title)).toEqual(["After change"]);
    expect((await b.engine.requireProfile()).server.kdf.salt).toBe(
      (await a.engine.requireProfile()).server.kdf.salt,
    );
  });
});
