import { IDBFactory } from "fake-indexeddb";
import { describe, expect, it } from "vitest";
import { Engine } from "../engine";
import { lock, unlock } from "../session/unlock";
import { createAccount } from "../session/create-account";
import { signOutLocally } from "../session/sign-out";
import { FileStore } from "../store/file-store";
import { MemoryStorageArea } from "../store/persistent-area";
import { fastKeyOps } from "../testing/fast-kdf";
import { listItems, purgeItem, saveItem } from "./item-ops";
import { defaultVault } from "./vault-ops";

const PASSWORD = "correct horse battery staple";

/** One device's storage; each `open` is the vault window started again. */
function device() {
  const storage = new MemoryStorageArea();
  const snapshots = new FileStore(new IDBFactory(), "obelin-snapshot");
  const open = () =>
    new Engine({ storage, snapshots, keyOps: fastKeyOps, snapshotDelayMs: Infinity });
  return { open, snapshots };
}

async function withItems(engine: Engine, titles: string[]) {
  await createAccount(engine, { serverUrl: null, email: "snap@example.com", password: PASSWORD });
  const vault = await defaultVault(engine);
  if (vault === null) throw new Error("no vault");
  const saved = [];
  for (const title of titles)
    saved.push(
      await saveItem(engine, {
        vaultId: vault.id,
        overview: { category: "login", title },
        details: { fields: { password: title + "!" } },
      }),
    );
  return saved;
}

describe("decrypted snapshot", () => {
  it("an unlock takes unchanged items from the snapshot and opens changed rows again", async () => {
    const d = device();
    const first = d.open();
    const [a, b, c] = await withItems(first, ["Alpha", "Bravo", "Charlie"]);
    await listItems(first);
    await first.saveSnapshot();
    // Changed after the snapshot: its row no longer matches what was sealed.
    if (a === undefined || b === undefined || c === undefined) throw new Error("not saved");
    await saveItem(first, { ...a, overview: { ...a.overview, title: "Alpha renamed" } });
    await lock(first);

    const again = d.open();
    await unlock(again, PASSWORD);
    expect([...again.decrypted.keys()].sort()).toEqual([b.id, c.id].sort());
    const listed = await listItems(again);
    expect(listed.map((i) => [i.overview.title, i.details.fields.password])).toEqual([
      ["Alpha renamed", "Alpha!"],
      ["Bravo", "Bravo!"],
      ["Charlie", "Charlie!"],
    ]);
  });

  it("a purged item leaves the next snapshot, and signing out removes it", async () => {
    const d = device();
    const first = d.open();
    const [a] = await withItems(first, ["Alpha", "Bravo"]);
    if (a === undefined) throw new Error("not saved");
    await listItems(first);
    await purgeItem(first, a.id);
    await first.saveSnapshot();
    await lock(first);

    const again = d.open();
    await unlock(again, PASSWORD);
    expect([...again.decrypted.values()].map((e) => e.item.overview.title)).toEqual(["Bravo"]);
    await signOutLocally(again);
    expect(await d.snapshots.get("decrypted-items")).toBeUndefined();
  });
});
