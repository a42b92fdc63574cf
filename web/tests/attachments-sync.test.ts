import { describe, expect, it } from "vitest";
import { unlock } from "../src/engine/session/unlock";
import { listItems, saveItem } from "../src/engine/items/item-ops";
import { createVault } from "../src/engine/items/vault-ops";
import { createAccount } from "../src/engine/session/create-account";
import { signIn } from "../src/engine/session/sign-in";
import { newLogin, PASSWORD } from "./support/accounts";
import { uniqueEmail } from "./support/engines";
import { filesDevice } from "./support/files-device";
import { haveServer, useTestServer } from "./support/test-server";

const pattern = (n: number, seed: number) => new Uint8Array(n).map((_, i) => (i * seed + 7) % 256);

describe.runIf(haveServer)("attachments between two devices through the real server", () => {
  const server = useTestServer();

  async function pair() {
    const a = filesDevice();
    const email = uniqueEmail();
    const secretKey = await createAccount(a.engine, {
      serverUrl: server().url,
      email,
      password: PASSWORD,
    });
    const b = filesDevice();
    await signIn(b.engine, { serverUrl: server().url, email, secretKey, password: PASSWORD });
    return { a, b };
  }

  it("a file added offline survives a restart, uploads with the next sync and opens on the other device", async () => {
    const { a, b } = await pair();
    const item = await newLogin(a.engine, "With a file");
    await a.engine.sync();
    a.control.offline = true;
    const content = pattern(300000, 13);
    const record = await a.addAttachment(item.id, content, "contract.pdf", "application/pdf");
    await a.engine.sync();
    expect(await a.pendingUploads()).toEqual([record.id]);

    // The window closes before the upload; the queue and the sealed file are on disk.
    const restarted = filesDevice({ storage: a.storage, idb: a.idb });
    await unlock(restarted.engine, PASSWORD);
    await restarted.engine.sync();
    expect(await restarted.pendingUploads()).toEqual([]);
    expect(
      restarted.requests.some(
        (r) => r.method === "PUT" && r.path.startsWith(`/v1/files/${record.id}?`),
      ),
    ).toBe(true);
    expect((await restarted.engine.state()).syncError).toBeNull();

    await b.engine.sync();
    const [copy] = await listItems(b.engine);
    expect(copy?.details.attachments?.map((r) => r.name)).toEqual(["contract.pdf"]);
    expect(await b.getAttachment(item.id, record.id)).toEqual(content);
    // Kept after the first download: the second open makes no request.
    const requests = b.requests.length;
    expect(await b.downloadAttachment(item.id, record.id)).toBe(
      Buffer.from(content).toString("base64url"),
    );
    expect(b.requests.length).toBe(requests);

    await b.removeAttachment(item.id, record.id);
    await b.engine.sync();
    expect(
      b.requests.some((r) => r.method === "DELETE" && r.path === `/v1/files/${record.id}`),
    ).toBe(true);
    await restarted.engine.sync();
    await expect(restarted.getAttachment(item.id, record.id)).rejects.toThrow(
      "That attachment isn't on this item",
    );
  });

  it("a file not yet uploaded says so on the other device", async () => {
    const { a, b } = await pair();
    const item = await newLogin(a.engine, "Pending");
    await a.engine.sync();
    a.control.offline = true;
    const record = await a.addAttachment(item.id, pattern(10, 3), "a.txt", "text/plain");
    // Only the item reaches the server: its record travels, the file doesn't.
    a.control.offline = false;
    await a.attachments.local.settle(
      {
        kind: "upload",
        id: record.id,
        vaultId: item.vaultId,
        itemId: item.id,
        sha256: record.sha256,
      },
      false,
    );
    await a.engine.sync();
    await b.engine.sync();
    await expect(b.getAttachment(item.id, record.id)).rejects.toThrow(
      "This file hasn't finished uploading from the device that added it. Try again later.",
    );
  });

  it("moving an item to another vault carries its files under new ids", async () => {
    const { a, b } = await pair();
    const item = await newLogin(a.engine, "Mover");
    const record = await a.addAttachment(
      item.id,
      pattern(5000, 5),
      "key.bin",
      "application/octet-stream",
    );
    const other = await createVault(a.engine, "Other");
    const moved = await saveItem(a.engine, {
      ...item,
      vaultId: other.id,
      details: { fields: item.details.fields },
    });
    expect(moved.id).not.toBe(item.id);
    const [newRecord] = moved.details.attachments ?? [];
    expect(newRecord?.id).not.toBe(record.id);
    await a.engine.sync();
    expect(await a.pendingUploads()).toEqual([]);
    await b.engine.sync();
    expect(await b.getAttachment(moved.id, newRecord?.id ?? "")).toEqual(pattern(5000, 5));
  });
});
