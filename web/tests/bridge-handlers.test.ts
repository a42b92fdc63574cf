import { afterEach, beforeAll, describe, expect, it } from "vitest";
import { BridgeHandlers, startBridgeListener } from "../src/bridge/bridge-listener";
import { lock, unlock } from "../src/engine/session/unlock";
import { registerVaultHandlers } from "../src/engine/handlers/vault-handlers";
import { reportVaultState } from "../src/engine/handlers/vault-state-reporter";
import { urlMatches } from "../src/engine/handlers/url-match";
import { saveItem, trashItem } from "../src/engine/items/item-ops";
import { defaultVault } from "../src/engine/items/vault-ops";
import { createAccount } from "../src/engine/session/create-account";
import { createMockNative, type MockNative } from "../src/native/mock";
import { setNativeTransport } from "../src/native/native";
import type { Engine } from "../src/engine/engine";
import { PASSWORD } from "./support/accounts";
import { testDevice } from "./support/engines";

let requestCounter = 0;
function requestId(): string {
  requestCounter += 1;
  return requestCounter.toString(16).padStart(32, "0");
}

interface Reply {
  id: string;
  ok: boolean;
  data?: unknown;
  error?: string;
}

async function ask(native: MockNative, kind: string, payload: unknown = {}): Promise<Reply> {
  const id = requestId();
  native.emit("bridge:request", { id, kind, payload });
  for (let i = 0; i < 200; i++) {
    const reply = native.calls.find((c) => c.cmd === "bridge_reply" && (c.args as Reply).id === id);
    if (reply) return reply.args as Reply;
    await new Promise((r) => setTimeout(r, 5));
  }
  throw new Error("no reply to " + kind);
}

async function save(
  engine: Engine,
  overview: Record<string, unknown>,
  fields: Record<string, string>,
) {
  const vault = await defaultVault(engine);
  if (vault === null) throw new Error("no vault");
  return saveItem(engine, {
    vaultId: vault.id,
    overview: { category: "login", title: "", ...overview },
    details: { fields },
  });
}

describe("the vault's bridge handlers", () => {
  let native: MockNative;
  let engine: Engine;
  const ids: Record<string, string> = {};

  beforeAll(async () => {
    native = createMockNative({
      bridge_ready: () => null,
      bridge_reply: () => null,
      agent_vault_state: () => null,
    });
    setNativeTransport(native);
    engine = testDevice().engine;
    const handlers = new BridgeHandlers();
    registerVaultHandlers(handlers, engine);
    await startBridgeListener(handlers);
    await reportVaultState(engine, (unlocked) =>
      Promise.resolve(native.invoke("agent_vault_state", { unlocked })),
    );
    await createAccount(engine, { serverUrl: "", email: "Me@Example.com ", password: PASSWORD });
    ids.mail = (
      await save(
        engine,
        { title: "Mail", urls: ["https://mail.example.com"] },
        { username: "me", password: "pw1", totp: "JBSWY3DPEHPK3PXP" },
      )
    ).id;
    ids.plain = (
      await save(
        engine,
        { title: "Plain site", urls: ["http://plain.example"] },
        { username: "p", password: "pw2" },
      )
    ).id;
    ids.app = (
      await save(
        engine,
        { title: "Editor", urls: ["app: Editor.EXE "] },
        { username: "e", password: "pw3" },
      )
    ).id;
    ids.old = (
      await save(
        engine,
        { title: "Old mail", urls: ["mail.example.com"] },
        { username: "old", password: "x" },
      )
    ).id;
    await trashItem(engine, ids.old);
    ids.person = (
      await save(
        engine,
        { category: "identity", title: "Work" },
        {
          firstName: " Ada ",
          lastName: "",
          email: "ada@example.com",
          address: " 1 Road \n\n  Town ",
        },
      )
    ).id;
  });

  afterEach(async () => {
    if ((await engine.state()).status !== "unlocked") await unlock(engine, PASSWORD);
  });

  it("answers the exact texts while locked", async () => {
    await lock(engine);
    expect((await ask(native, "status")).data).toEqual({
      status: "locked",
      email: "me@example.com",
    });
    for (const kind of ["search", "field", "credentials"]) {
      expect(await ask(native, kind, { itemId: ids.mail })).toMatchObject({
        ok: false,
        error: "Obelin is locked",
      });
    }
  });

  it("reports agent_vault_state at start and on each change between unlocked and not", async () => {
    const before = native.calls.filter((c) => c.cmd === "agent_vault_state").length;
    expect((await ask(native, "lock")).ok).toBe(true);
    await unlock(engine, PASSWORD);
    await new Promise((r) => setTimeout(r, 20));
    const states = native.calls
      .filter((c) => c.cmd === "agent_vault_state")
      .map((c) => (c.args as { unlocked: boolean }).unlocked);
    expect(states[0]).toBe(false);
    expect(states.slice(before)).toEqual([false, true]);
  });

  it("search: page matches first, live items only, usernames on request", async () => {
    const hits = (
      await ask(native, "search", { query: "", url: "https://www.mail.example.com/inbox" })
    ).data as { id: string; matched: boolean }[];
    expect(hits.map((h) => h.id)).toEqual([ids.mail]);
    const all = (await ask(native, "search", { query: "MAIL", url: "https://x.example" })).data as {
      title: string;
    }[];
    expect(all.map((h) => h.title)).toEqual(["Mail"]);
    const app = (
      await ask(native, "search", { app: { name: "Something", bundleId: null, exe: "editor.exe" } })
    ).data as { title: string; matched: boolean }[];
    expect(app).toMatchObject([{ title: "Editor", matched: true }]);
    const people = (await ask(native, "search", { query: "ada", includeUsername: true })).data;
    expect(people).toEqual([
      {
        id: ids.person,
        title: "Work",
        category: "identity",
        host: null,
        hasPassword: false,
        hasTotp: false,
        matched: false,
        username: "Ada",
        fields: ["fullName", "firstName", "email", "address"],
      },
    ]);
  });

  it("field: identity values only, with one-line addresses", async () => {
    const cases: [unknown, { value: string } | string][] = [
      [{ itemId: ids.person, key: "fullName" }, { value: "Ada" }],
      [{ itemId: ids.person, key: "address", oneLine: true }, { value: "1 Road, Town" }],
      [{ itemId: ids.person, key: "phone" }, "This identity has no value for that field"],
      [{ itemId: ids.person, key: "notes" }, "That field can't be filled from here"],
      [{ itemId: ids.mail, key: "email" }, "That field can't be filled from here"],
      [{ itemId: ids.old, key: "email" }, "That item isn't available"],
      [{ itemId: "no-such-item", key: "email" }, "That item isn't available"],
    ];
    for (const [payload, expected] of cases) {
      const reply = await ask(native, "field", payload);
      if (typeof expected === "string") expect(reply).toMatchObject({ ok: false, error: expected });
      else expect(reply).toMatchObject({ ok: true, data: expected });
    }
  });

  it("credentials: checks the page and app, and gives the current code", async () => {
    const good = await ask(native, "credentials", {
      itemId: ids.mail,
      url: "https://mail.example.com/login",
    });
    expect(good.data).toMatchObject({
      title: "Mail",
      username: "me",
      password: "pw1",
      urls: ["https://mail.example.com"],
    });
    expect((good.data as { totp: string }).totp).toMatch(/^\d{6}$/);
    const cases: [unknown, string][] = [
      [
        { itemId: ids.mail, url: "http://mail.example.com" },
        "That login isn't saved for this website",
      ],
      [{ itemId: ids.mail, app: { exe: "editor.exe" } }, "That login isn't saved for this app"],
      [{ itemId: ids.mail, agent: true }, "That login isn't saved for this website or app"],
      [{ itemId: ids.old }, "That item isn't available"],
      [{ itemId: "nope" }, "That item isn't available"],
    ];
    for (const [payload, error] of cases)
      expect(await ask(native, "credentials", payload)).toMatchObject({ ok: false, error });
    expect(
      (
        await ask(native, "credentials", {
          itemId: ids.app,
          app: { bundleId: null, exe: "EDITOR.exe" },
        })
      ).data,
    ).toMatchObject({ password: "pw3", totp: null });
    expect(
      (await ask(native, "credentials", { itemId: ids.plain, url: "https://plain.example" })).ok,
    ).toBe(true);
  });
});

describe("urlMatches", () => {
  it.each([
    ["example.com", "https://www.example.com./a", true],
    ["https://example.com", "http://example.com", false],
    ["http://example.com", "https://example.com", true],
    ["https://example.com:8443", "https://example.com", false],
    ["app:example.com", "https://example.com", false],
    ["https://other.com", "https://example.com", false],
    ["ftp://example.com", "ftp://example.com", false],
  ])("%s on %s: %s", (saved, page, expected) => {
    expect(urlMatches(saved, page)).toBe(expected);
  });
});
