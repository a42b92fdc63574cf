import { describe, expect, it } from "vitest";
import { lock } from "../src/engine/session/unlock";
import { purgeItem, saveItem, trashItem } from "../src/engine/items/item-ops";
import { createVault } from "../src/engine/items/vault-ops";
import { signOut } from "../src/engine/session/sign-out";
import { newLogin } from "./support/accounts";
import { localDevice } from "./support/files-device";

describe("attachments wired into the engine", () => {
  it("purging an item drops its files; signing out forgets the index and queue", async () => {
    const device = await localDevice();
    const item = await newLogin(device.engine, "Holder");
    const kept = await newLogin(device.engine, "Keeper");
    const gone = await device.addAttachment(
      item.id,
      new Uint8Array([1, 2, 3]),
      "a.bin",
      "application/octet-stream",
    );
    const stays = await device.addAttachment(
      kept.id,
      new Uint8Array([4]),
      "b.bin",
      "application/octet-stream",
    );
    await trashItem(device.engine, item.id);
    await purgeItem(device.engine, item.id);
    await expect.poll(() => device.engine.files?.get(`file:${gone.id}`)).toBeUndefined();
    expect(await device.engine.files?.get(`file:${stays.id}`)).toBeTypeOf("string");
    expect(Object.keys((await device.engine.local.get("files-index")) ?? {})).toEqual([stays.id]);

    await signOut(device.engine);
    expect(await device.engine.local.get("files-index")).toBeUndefined();
    expect(await device.engine.files?.get(`file:${stays.id}`)).toBeUndefined();
  });

  it("attachment calls need an unlocked vault and accept base64url text", async () => {
    const device = await localDevice();
    const item = await newLogin(device.engine, "Holder");
    const record = await device.addAttachment(item.id, "AQID", "a.bin", "application/octet-stream");
    expect(await device.downloadAttachment(item.id, record.id)).toBe("AQID");
    await lock(device.engine);
    await expect(device.getAttachment(item.id, record.id)).rejects.toThrow("Obelin is locked");
    await expect(device.importData("name,password\nx,y")).rejects.toThrow("Obelin is locked");
  });

  it("a move that fails leaves no re-sealed files behind", async () => {
    const device = await localDevice();
    const item = await newLogin(device.engine, "Holder");
    const record = await device.addAttachment(
      item.id,
      new Uint8Array([1, 2]),
      "a.bin",
      "application/octet-stream",
    );
    const other = await createVault(device.engine, "Other");
    const current = await device.attachments.get(item.id, record.id);
    const move = saveItem(
      device.engine,
      { ...item, vaultId: other.id, details: { fields: item.details.fields } },
      "an expired offer",
    );
    await expect(move).rejects.toThrow("This save offer expired; try again");
    await expect
      .poll(async () => Object.keys((await device.engine.local.get("files-index")) ?? {}))
      .toEqual([record.id]);
    expect(await device.attachments.get(item.id, record.id)).toEqual(current);
  });
});
