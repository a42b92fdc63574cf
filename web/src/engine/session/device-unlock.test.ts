import { describe, expect, it } from "vitest";
import { Engine } from "../engine";
import { lock } from "../session/unlock";
import { toBase64Url } from "../crypto/encoding";
import { randomBytes } from "../crypto/primitives";
import { MemoryStorageArea } from "../store/persistent-area";
import { fastKeyOps } from "../testing/fast-kdf";
import { createAccount } from "./create-account";
import { DeviceUnlock } from "./device-unlock";

const PASSWORD = "correct horse battery staple";
const DAY = 86400000;

async function enrolled() {
  const clock = { now: 1_800_000_000_000 };
  const engine = new Engine({
    storage: new MemoryStorageArea(),
    keyOps: fastKeyOps,
    now: () => clock.now,
  });
  await createAccount(engine, { serverUrl: null, email: "me@example.com", password: PASSWORD });
  const commands: string[] = [];
  const device = new DeviceUnlock(engine, (cmd) => {
    commands.push(cmd);
    return Promise.resolve(null);
  });
  const credentialId = toBase64Url(randomBytes(24));
  const prf = toBase64Url(randomBytes(32));
  await expect(device.begin("wrong")).rejects.toThrow("Wrong master password");
  await device.begin(PASSWORD);
  expect(await device.finish(credentialId, prf)).toMatchObject({
    enrolled: true,
    available: true,
    credentialId,
  });
  await lock(engine);
  return { engine, device, credentialId, prf, clock, commands };
}

describe("device unlock", () => {
  it("unlocks with the device's secret and refuses another credential", async () => {
    const { engine, device, credentialId, prf } = await enrolled();
    await expect(device.unlockWithDevice(toBase64Url(randomBytes(24)), prf)).rejects.toThrow(
      "That isn't the credential Obelin set up on this device",
    );
    await device.unlockWithDevice(credentialId, prf);
    expect((await engine.state()).status).toBe("unlocked");
  });

  it("after 14 days asks for the password and keeps the record", async () => {
    const { device, credentialId, prf, clock } = await enrolled();
    clock.now += 14 * DAY;
    await expect(device.unlockWithDevice(credentialId, prf)).rejects.toThrow(
      "For your security, enter your master password.",
    );
    expect((await device.status()).enrolled).toBe(true);
  });

  it("a wrong secret or a bundle from the future turns device unlock off", async () => {
    const wrong = await enrolled();
    await expect(
      wrong.device.unlockWithDevice(wrong.credentialId, toBase64Url(randomBytes(32))),
    ).rejects.toThrow("so it was turned off on this device");
    expect((await wrong.device.status()).enrolled).toBe(false);
    expect(wrong.commands).toContain("device_key_forget");

    const skewed = await enrolled();
    skewed.clock.now -= 301000;
    await expect(skewed.device.unlockWithDevice(skewed.credentialId, skewed.prf)).rejects.toThrow(
      "so it was turned off on this device",
    );
    expect((await skewed.device.status()).enrolled).toBe(false);
  });
});
