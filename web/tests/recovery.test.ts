import { describe, expect, it } from "vitest";
import { lock, unlock } from "../src/engine/session/unlock";
import { createAccount } from "../src/engine/session/create-account";
import { recoveryHost } from "../src/sharing/engine-wiring";
import { recoveryService } from "../src/sharing/service";
import * as texts from "../src/sharing/texts";
import { newLogin, PASSWORD } from "./support/accounts";
import { uniqueEmail } from "./support/engines";
import { sharingDevice } from "./support/sharing-accounts";
import { haveServer, useTestServer } from "./support/test-server";
import { listItems } from "../src/engine/items/item-ops";
import { connectServer } from "../src/engine/sync/connect-server";

const NEW_PASSWORD = "a brand new passphrase 42";

function device() {
  const d = sharingDevice();
  const disabled = { count: 0 };
  const recovery = recoveryService(recoveryHost(d.engine), () => {
    disabled.count += 1;
    return Promise.resolve();
  });
  return { ...d, recovery, disabled };
}

const titles = async (d: ReturnType<typeof device>) =>
  (await listItems(d.engine)).map((i) => i.overview.title);

describe.runIf(haveServer)("account recovery against the real server", () => {
  const server = useTestServer();

  async function syncingAccount() {
    const a = device();
    const email = uniqueEmail();
    const secretKey = await createAccount(a.engine, {
      serverUrl: server().url,
      email,
      password: PASSWORD,
    });
    await newLogin(a.engine, "Kept through recovery");
    await a.engine.sync();
    const { recoveryCode } = await a.recovery.setupRecovery(PASSWORD);
    return { a, email, secretKey, recoveryCode };
  }

  it("recovers on a new device; sessions elsewhere are signed out; device unlock is off", async () => {
    const { a, email, secretKey, recoveryCode } = await syncingAccount();
    expect((await a.engine.state()).hasRecovery).toBe(true);
    const oldToken = await a.engine.session.get("token");
    const n = device();
    const result = await n.recovery.recoverAccount({
      email,
      recoveryCode,
      newPassword: NEW_PASSWORD,
      serverUrl: server().url,
      deviceName: "Laptop",
    });
    expect(result).toMatchObject({ secretKey, email, serverUrl: server().url });
    expect(result.recoveryCode).toMatch(/^RC-/);
    expect(result.recoveryCode).not.toBe(recoveryCode);
    expect((await n.engine.state()).status).toBe("unlocked");
    expect(await titles(n)).toEqual(["Kept through recovery"]);
    expect(n.disabled.count).toBe(1);
    expect(JSON.stringify(n.requests)).not.toContain(recoveryCode);

    await expect(
      a.engine.http({ serverUrl: server().url, path: "/v1/account", token: oldToken }),
    ).rejects.toMatchObject({ status: 401 });
    await lock(n.engine);
    await expect(unlock(n.engine, PASSWORD)).rejects.toThrow("Wrong master password");
    await unlock(n.engine, NEW_PASSWORD);
    expect((await n.recovery.recoveryStatus()).enabled).toBe(true);
  });

  it("recovers on its own device, which keeps its items and unlocks with the new password", async () => {
    const { a, email, recoveryCode } = await syncingAccount();
    await lock(a.engine);
    const result = await a.recovery.recoverAccount({
      email,
      recoveryCode: recoveryCode.toLowerCase(),
      newPassword: NEW_PASSWORD,
      serverUrl: null,
    });
    expect(result.recoveryCode).toMatch(/^RC-/);
    expect((await a.engine.state()).status).toBe("unlocked");
    expect(await titles(a)).toEqual(["Kept through recovery"]);
    await a.engine.sync();
    expect((await a.engine.state()).syncError).toBeNull();
    await lock(a.engine);
    await unlock(a.engine, NEW_PASSWORD);
    // The used code is spent: the new one is the only way back in.
    await expect(
      a.recovery.recoverAccount({ email, recoveryCode, newPassword: PASSWORD, serverUrl: null }),
    ).rejects.toThrow(texts.NO_RECOVERY_MATCH);
  });

  it("a new code cancels the old one; a wrong code changes nothing and an unreadable one sends nothing", async () => {
    const { a, email, recoveryCode: first } = await syncingAccount();
    const { recoveryCode: second } = await a.recovery.setupRecovery(PASSWORD);
    const n = device();
    const attempt = (recoveryCode: string) =>
      n.recovery.recoverAccount({
        email,
        recoveryCode,
        newPassword: NEW_PASSWORD,
        serverUrl: server().url,
      });
    await expect(attempt(first)).rejects.toThrow(texts.NO_RECOVERY_MATCH);
    await expect(attempt("RC-1234")).rejects.toThrow(texts.BAD_RECOVERY_CODE);
    expect(n.requests.filter((r) => r.path.startsWith("/v1/recovery/"))).toEqual([]);
    const before = n.requests.length;
    await expect(attempt("RC-" + "Z".repeat(32))).rejects.toThrow();
    expect(n.requests.length).toBeGreaterThan(before);
    await expect(attempt("not a code")).rejects.toThrow(texts.BAD_RECOVERY_CODE);
    expect((await n.engine.state()).status).toBe("no-account");
    const done = await n.recovery.recoverAccount({
      email,
      recoveryCode: second,
      newPassword: NEW_PASSWORD,
      serverUrl: server().url,
    });
    expect(done.recoveryCode).toMatch(/^RC-/);
  });

  it("a local-only account recovers offline", async () => {
    const a = device();
    const email = uniqueEmail();
    await createAccount(a.engine, { serverUrl: null, email, password: PASSWORD });
    await newLogin(a.engine, "Local only");
    const { recoveryCode } = await a.recovery.setupRecovery(PASSWORD);
    expect(await a.recovery.recoveryStatus()).toMatchObject({ enabled: true, synced: false });
    await lock(a.engine);
    a.control.offline = true;
    const result = await a.recovery.recoverAccount({
      email,
      recoveryCode,
      newPassword: NEW_PASSWORD,
      serverUrl: null,
    });
    expect(result).toMatchObject({ email, serverUrl: null });
    expect(await titles(a)).toEqual(["Local only"]);
    expect(a.requests).toEqual([]);
    await lock(a.engine);
    await expect(
      a.recovery.recoverAccount({ email, recoveryCode, newPassword: PASSWORD, serverUrl: null }),
    ).rejects.toThrow(texts.LOCAL_CODE_MISMATCH);
    await expect(
      a.recovery.recoverAccount({
        email: "someone@else.example",
        recoveryCode,
        newPassword: PASSWORD,
        serverUrl: null,
      }),
    ).rejects.toThrow(texts.otherAccountHere(email));
    await unlock(a.engine, NEW_PASSWORD);
  });

  it("turning sync on uploads a local recovery code, which then recovers on a new device", async () => {
    const a = device();
    const email = uniqueEmail();
    const secretKey = await createAccount(a.engine, { serverUrl: null, email, password: PASSWORD });
    const { recoveryCode } = await a.recovery.setupRecovery(PASSWORD);
    await connectServer(a.engine, server().url, PASSWORD);
    expect(Object.keys((await a.engine.requireProfile()).recovery ?? {})).toEqual(["createdAt"]);
    expect(await a.recovery.recoveryStatus()).toMatchObject({ enabled: true, synced: true });
    const n = device();
    const result = await n.recovery.recoverAccount({
      email,
      recoveryCode,
      newPassword: NEW_PASSWORD,
      serverUrl: server().url,
    });
    expect(result.secretKey).toBe(secretKey);
  });
});
