import { beforeEach, describe, expect, it, vi } from "vitest";
import { Engine } from "../engine";
import { listItems, saveItem } from "../items/item-ops";
import { defaultVault } from "../items/vault-ops";
import type { DecryptedItem } from "../records/types";
import { createAccount } from "../session/create-account";
import { lock } from "../session/unlock";
import { MemoryStorageArea } from "../store/persistent-area";
import { fastKeyOps } from "../testing/fast-kdf";
import { agentReadContextHandler } from "./agent-context";
import { agentCreateAccountHandler } from "./agent-create-account";
import { agentAccountHandler, agentResolveIdentityHandler } from "./agent-identity";
import type { SessionCommit } from "./agent-session-ops";
import { AGENT_LOCKED, SESSION_ENDED } from "./agent-text";
import { agentWriteNoteHandler } from "./agent-write-note";
import { HOLDS_ITEM_SECRET } from "./note-secrets";

const SITES = ["https://shop.example"];
let engine: Engine;
let vaultId: string;

async function add(
  category: string,
  title: string,
  fields: Record<string, string>,
  urls?: string[],
) {
  return saveItem(engine, {
    vaultId,
    overview: urls === undefined ? { category, title } : { category, title, urls },
    details: { fields },
  });
}

function nativeSession(commitFails = false) {
  const calls: string[] = [];
  const session: SessionCommit = {
    commit: vi.fn((opId: string, account: string) => {
      calls.push(`commit ${opId} ${account}`);
      return commitFails ? Promise.reject(new Error("no such operation")) : Promise.resolve(null);
    }),
    done: vi.fn((opId: string) => {
      calls.push(`done ${opId}`);
      return Promise.resolve(null);
    }),
  };
  return { session, calls };
}

beforeEach(async () => {
  engine = new Engine({ storage: new MemoryStorageArea(), keyOps: fastKeyOps });
  await createAccount(engine, {
    serverUrl: null,
    email: "ann@example.com",
    password: "correct horse battery staple",
  });
  const vault = await defaultVault(engine);
  if (vault === null) throw new Error("no vault");
  vaultId = vault.id;
});

describe("agent account and identities", () => {
  it("answers the account label, and refuses while locked", async () => {
    expect(await agentAccountHandler(engine)).toEqual({ account: "local|ann@example.com" });
    await lock(engine);
    await expect(agentAccountHandler(engine)).rejects.toThrow(AGENT_LOCKED);
    await expect(agentResolveIdentityHandler(engine, { name: "Work" })).rejects.toThrow(
      AGENT_LOCKED,
    );
  });

  it("resolves an identity by its exact, normalised title", async () => {
    const work = await add("identity", "Work  Profile", { email: "ann@work.example" });
    await add("identity", "Home", {});
    await add("identity", "home", {});
    await add("login", "Personal", {});
    expect(await agentResolveIdentityHandler(engine, { name: "  work\u00a0profile " })).toEqual({
      ok: true,
      identityId: work.id,
      title: "Work  Profile",
    });
    const reasons = await Promise.all(
      [{ name: "" }, { name: 7 }, { name: "Personal" }, { name: "Work" }, { name: "HOME" }].map(
        async (p) => {
          const r = await agentResolveIdentityHandler(engine, p);
          return r.ok ? "ok" : r.reason;
        },
      ),
    );
    expect(reasons).toEqual(["no-name", "no-name", "missing", "missing", "ambiguous"]);
  });
});

describe("agentCreateAccount", () => {
  let identity: DecryptedItem;
  beforeEach(async () => {
    identity = await add("identity", "Work", {
      firstName: " Ann ",
      lastName: "Lee",
      email: "ann@work.example",
      phone: "",
    });
  });

  it("commits, saves a login with a fresh password and says it is done", async () => {
    const { session, calls } = nativeSession();
    const made = await agentCreateAccountHandler(engine, session, {
      sites: SITES,
      url: "https://shop.example/signup?x=1",
      identityId: identity.id,
      opId: "op_1",
    });
    expect(calls).toEqual(["commit op_1 local|ann@example.com", "done op_1"]);
    expect(made).toMatchObject({
      account: "local|ann@example.com",
      title: "shop.example",
      origin: "https://shop.example",
      host: "shop.example",
      username: "ann@work.example",
      identity: { firstName: "Ann", lastName: "Lee", email: "ann@work.example" },
    });
    expect(made.password).toHaveLength(20);
    const saved = (await listItems(engine)).find((i) => i.id === made.itemId);
    expect(saved?.overview.urls).toEqual(["https://shop.example"]);
    expect(saved?.details.fields.password).toBe(made.password);
    expect(saved?.details.fields.automationNotes).toMatch(
      /^Created by an AI agent with the "Work" identity on \d{4}-\d{2}-\d{2}\.$/,
    );
  });

  it("refuses a second login for the same e-mail and site, committing nothing", async () => {
    await add("login", "Shop", { username: "ANN@work.example", password: "x" }, ["shop.example"]);
    const { session, calls } = nativeSession();
    await expect(
      agentCreateAccountHandler(engine, session, {
        sites: SITES,
        url: "https://shop.example/",
        identityId: identity.id,
        opId: "op_2",
      }),
    ).rejects.toThrow(
      "Obelin already has a login for shop.example with this identity's email. A session approval never replaces or duplicates it: ask the user.",
    );
    expect(calls).toEqual([]);
  });

  it("saves nothing when the commit check fails, and still reports the operation done", async () => {
    const before = (await listItems(engine)).length;
    const { session, calls } = nativeSession(true);
    await expect(
      agentCreateAccountHandler(engine, session, {
        sites: "all-https",
        url: "https://new.example/",
        identityId: identity.id,
        opId: "op_3",
      }),
    ).rejects.toThrow(SESSION_ENDED);
    expect(calls).toEqual(["commit op_3 local|ann@example.com", "done op_3"]);
    expect(await listItems(engine)).toHaveLength(before);
  });

  it.each([
    [
      { sites: [], url: "https://shop.example/" },
      'Give `sites` as a list of https websites, or "all-https"',
    ],
    [
      { sites: Array(21).fill("https://a.example"), url: "https://a.example" },
      "At most 20 websites per session",
    ],
    [
      { sites: ["http://shop.example"], url: "https://shop.example/" },
      "Not an https website: http://shop.example",
    ],
    [
      { sites: ["https://u:p@shop.example"], url: "https://shop.example/" },
      "Not an https website: https://u:p@shop.example",
    ],
    [{ sites: SITES, url: "https://other.example/" }, "That website isn't one this session allows"],
    [
      { sites: "all-https", url: "http://shop.example/" },
      "Account creation works only on https websites",
    ],
    [{ sites: SITES, url: "https://shop.example/", opId: undefined }, SESSION_ENDED],
  ])("refuses %j", async (p, message) => {
    const { session } = nativeSession();
    await expect(
      agentCreateAccountHandler(engine, session, { identityId: identity.id, opId: "op", ...p }),
    ).rejects.toThrow(message);
  });

  it("refuses an identity without e-mail and one that is gone", async () => {
    const bare = await add("identity", "Bare", { firstName: "Ann" });
    const { session } = nativeSession();
    const ask = (identityId: string) =>
      agentCreateAccountHandler(engine, session, {
        sites: SITES,
        url: "https://shop.example/",
        identityId,
        opId: "op",
      });
    await expect(ask(bare.id)).rejects.toThrow(
      "That identity has no email address, so Obelin can't use it to create an account",
    );
    await expect(ask("missing")).rejects.toThrow(
      "The identity approved for this session isn't in the vault any more",
    );
  });
});

describe("account context and notes", () => {
  let shop: DecryptedItem;
  beforeEach(async () => {
    shop = await add(
      "login",
      "Shop",
      {
        username: "ann@example.com",
        password: "Tr0ub4dor&3x",
        totp: "JBSWY3DPEHPK3PXP",
        automationNotes: "Pro plan",
      },
      ["https://www.shop.example/login", "app:shop"],
    );
    await add("login", "Shop (nick)", { username: "ann", password: "pw" }, ["shop.example"]);
    await add("login", "Elsewhere", { username: "x@y.example", password: "pw" }, ["other.example"]);
  });

  it("lists the accounts for the page without any secret", async () => {
    const context = await agentReadContextHandler(engine, {
      sites: SITES,
      url: "https://shop.example/cart",
    });
    expect(context.account).toBe("local|ann@example.com");
    expect(
      context.accounts.map((a) => [a.title, a.site, a.accountEmail, a.automationNotes]),
    ).toEqual([
      ["Shop", "shop.example", "ann@example.com", "Pro plan"],
      ["Shop (nick)", "shop.example", "", ""],
    ]);
    expect(context.accounts[0]?.version).toBe(shop.updatedAt);
    const text = JSON.stringify(context);
    expect(text).not.toContain("Tr0ub4dor");
    expect(text).not.toContain("JBSWY3DP");
  });

  it("saves a note with its audit only for the version the agent read", async () => {
    const { session, calls } = nativeSession();
    const write = (p: Record<string, unknown>) =>
      agentWriteNoteHandler(engine, session, {
        sites: SITES,
        itemId: shop.id,
        version: shop.updatedAt,
        client: "Claude\u202e Code",
        opId: "op_9",
        ...p,
      });
    const first = await write({ text: "Renewal in March" });
    expect(calls).toEqual(["commit op_9 local|ann@example.com", "done op_9"]);
    expect(first).toMatchObject({ account: "local|ann@example.com", title: "Shop" });
    const saved = (await listItems(engine)).find((i) => i.id === shop.id);
    expect(saved?.details.fields.automationNotes).toBe("Renewal in March");
    expect(saved?.details.fields.password).toBe("Tr0ub4dor&3x");
    const audit = JSON.parse(String(saved?.details.fields._automationNotesAudit)) as { by: string };
    expect(audit.by).toBe("AI agent (Claude Code)");
    expect(first.version).toBe(saved?.updatedAt);
    // The version read before that write is stale now.
    await expect(write({ text: "again" })).rejects.toThrow(
      "The item changed since you read it. Read the account context again.",
    );
    await expect(write({ version: first.version, text: "pw Tr0u-b4dor-&3x" })).rejects.toThrow(
      HOLDS_ITEM_SECRET,
    );
  });

  it("refuses items the session doesn't cover", async () => {
    const { session, calls } = nativeSession();
    const identity = await add("identity", "Work", { email: "a@b.example" }, [
      "https://shop.example",
    ]);
    const write = (itemId: string, sites: unknown) =>
      agentWriteNoteHandler(engine, session, { sites, itemId, version: "", text: "x", opId: "op" });
    await expect(write(identity.id, SITES)).rejects.toThrow(
      "That item isn't one an agent can add notes to",
    );
    await expect(write(shop.id, ["https://other.example"])).rejects.toThrow(
      "That item isn't saved for a website this session allows",
    );
    expect(calls).toEqual([]);
  });
});
