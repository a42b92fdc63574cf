import { describe, expect, it } from "vitest";
import { CallLayer } from "../src/engine/session/call-layer";
import { AutoLock } from "../src/engine/session/auto-lock";
import { setSettings } from "../src/engine/core/settings-ops";
import { lock, unlock } from "../src/engine/session/unlock";
import { totpCode } from "../src/engine/generators/totp-code";
import { listItems } from "../src/engine/items/item-ops";
import { createAccount } from "../src/engine/session/create-account";
import { completeMfa } from "../src/engine/session/mfa";
import { MfaRequiredError } from "../src/engine/session/mfa-error";
import { deleteAccount } from "../src/engine/session/password-ops";
import { beginTotpSetup, confirmTotpSetup, mfaStatus } from "../src/engine/session/second-factors";
import { signIn } from "../src/engine/session/sign-in";
import { signOut } from "../src/engine/session/sign-out";
import { connectServer, disconnectServer } from "../src/engine/sync/connect-server";
import { newLogin, pairedDevices, PASSWORD } from "./support/accounts";
import { testDevice, uniqueEmail } from "./support/engines";
import { haveServer, useTestServer } from "./support/test-server";

describe.runIf(haveServer)("account session against the real server", () => {
  const server = useTestServer();

  it("a second factor parks sign-in until a code is given; the call layer repeats the call", async () => {
    const { a, email, secretKey } = await pairedDevices(server().url);
    const { secret } = await beginTotpSetup(a.engine, PASSWORD);
    const code = await totpCode(secret);
    const { backupCodes, status } = await confirmTotpSetup(a.engine, code?.code ?? "");
    expect(status).toMatchObject({
      synced: true,
      enabled: true,
      totp: true,
      thisDeviceTrusted: true,
    });
    const backup = backupCodes?.[0];
    if (backup === undefined) throw new Error("no backup codes");

    const c = testDevice();
    const input = { serverUrl: server().url, email, secretKey, password: PASSWORD };
    const demand = await signIn(c.engine, input).catch((e: unknown) => e);
    expect(demand).toBeInstanceOf(MfaRequiredError);
    expect((demand as MfaRequiredError).mfa.methods).toContain("backup");

    const layer = new CallLayer(c.engine, new AutoLock(c.engine), async (mfa) => {
      await completeMfa(c.engine, mfa.mfaToken, "backup", backup, false);
    });
    c.requests.length = 0;
    await layer.call((engine) => signIn(engine, input));
    expect((await c.engine.state()).status).toBe("unlocked");
    expect(c.requests.filter((r) => r.path === "/v1/auth/mfa/verify")).toHaveLength(1);
    expect(await mfaStatus(c.engine)).toMatchObject({ enabled: true, thisDeviceTrusted: false });
  });

  it("turning sync on uploads a local vault, and turning it off keeps everything", async () => {
    const a = testDevice();
    const email = uniqueEmail();
    const secretKey = await createAccount(a.engine, { serverUrl: null, email, password: PASSWORD });
    await newLogin(a.engine, "Local first");
    await expect(connectServer(a.engine, server().url, "wrong")).rejects.toThrow(
      "Wrong master password",
    );
    await connectServer(a.engine, server().url, PASSWORD, "2026-10-07");
    expect(await a.engine.state()).toMatchObject({ synced: true, pending: 0, syncError: null });

    const b = testDevice();
    await signIn(b.engine, { serverUrl: server().url, email, secretKey, password: PASSWORD });
    expect((await listItems(b.engine)).map((i) => i.overview.title)).toEqual(["Local first"]);

    await disconnectServer(a.engine);
    await newLogin(a.engine, "After");
    expect(await a.engine.state()).toMatchObject({ synced: false, pending: 0, lastSync: null });
    expect((await listItems(a.engine)).map((i) => i.overview.title)).toEqual([
      "After",
      "Local first",
    ]);
  });

  it("signing out keeps settings; deleting the account removes it from the server", async () => {
    const { a, b, email, secretKey } = await pairedDevices(server().url);
    await setSettings(b.engine, { theme: "dark" });
    await signOut(b.engine);
    expect((await b.engine.state()).status).toBe("no-account");
    expect((await b.engine.getSettings()).theme).toBe("dark");

    await lock(a.engine);
    await unlock(a.engine, PASSWORD);
    await deleteAccount(a.engine, PASSWORD);
    expect((await a.engine.state()).status).toBe("no-account");
    await expect(
      signIn(b.engine, { serverUrl: server().url, email, secretKey, password: PASSWORD }),
    ).rejects.toThrow("No account with that email on this server");
  });
});
