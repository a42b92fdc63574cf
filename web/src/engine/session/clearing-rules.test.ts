import { describe, expect, it } from "vitest";
import { Engine } from "../engine";
import { lock, unlock } from "../session/unlock";
import { MemoryStorageArea } from "../store/persistent-area";
import { fastKeyOps } from "../testing/fast-kdf";
import { createAccount } from "./create-account";
import { signOutLocally } from "./sign-out";

const PASSWORD = "correct horse battery staple";

async function withAccount(email = "keys@example.com") {
  const storage = new MemoryStorageArea();
  const engine = new Engine({ storage, keyOps: fastKeyOps });
  await createAccount(engine, { serverUrl: null, email, password: PASSWORD });
  await engine.local.set("settings", { theme: "dark" });
  await engine.local.set("trusted-devices", { "https://other|acct": "dt" });
  await engine.local.set("contacts", { acct: "public-key" });
  await engine.session.set("token", "access");
  await engine.session.set("mfa-needed", true);
  return { engine, storage };
}

describe("store keys are cleared by their rules", () => {
  it("a lock drops the unlocked keys and keeps the access token for the next unlock", async () => {
    const { engine } = await withAccount();
    await lock(engine);
    expect(await engine.session.get("unlocked")).toBeUndefined();
    expect(await engine.session.get("token")).toBe("access");
    await unlock(engine, PASSWORD);
    expect(await engine.session.get("token")).toBe("access");
  });

  it("signing out forgets the account and its session; settings and other accounts' device tokens stay", async () => {
    const { engine, storage } = await withAccount();
    await signOutLocally(engine);
    expect([...storage.entries.keys()].sort()).toEqual([
      "obelin:settings",
      "obelin:trusted-devices",
    ]);
    for (const key of ["unlocked", "token", "mfa-needed"] as const)
      expect(await engine.session.get(key)).toBeUndefined();
    expect((await engine.state()).status).toBe("no-account");
  });

  it("another account installed replaces every record of the previous one and its token", async () => {
    const { engine } = await withAccount("first@example.com");
    await createAccount(engine, {
      serverUrl: null,
      email: "second@example.com",
      password: PASSWORD,
    });
    expect(await engine.local.get("contacts")).toBeUndefined();
    expect((await engine.loadProfile())?.email).toBe("second@example.com");
    expect(await engine.session.get("token")).toBeUndefined();
    expect(await engine.session.get("mfa-needed")).toBeUndefined();
    expect(await engine.local.get("settings")).toEqual({ theme: "dark" });
  });
});
