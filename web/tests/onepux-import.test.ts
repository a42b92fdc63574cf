import { readdirSync, readFileSync } from "node:fs";
import { resolve } from "node:path";
import { describe, expect, it } from "vitest";
import { listItems } from "../src/engine/items/item-ops";
import { read1pux } from "../src/engine/importers/read-1pux";
import type { DecryptedItem } from "../src/engine/records/types";
import { TESTDATA_DIR } from "../src/engine/testing/testdata";
import { localDevice } from "./support/files-device";

const PUX_DIR = resolve(TESTDATA_DIR, "1pux");
const ARCHIVE = resolve(PUX_DIR, "keepassxc-1PasswordExport.1pux");

function byTitle(items: readonly DecryptedItem[], title: string): DecryptedItem {
  const item = items.find((i) => i.overview.title === title);
  if (item === undefined) throw new Error("no item " + title);
  return item;
}

const custom = (item: DecryptedItem) =>
  Object.fromEntries((item.details.custom ?? []).map((c) => [c.label, c.value]));

describe("1Password export from a real archive", () => {
  it("imports every item with its fields, and a second import adds nothing", async () => {
    const handOver = await read1pux(new Uint8Array(readFileSync(ARCHIVE)));
    expect({ count: handOver.count, files: handOver.files, documents: handOver.documents }).toEqual(
      { count: 9, files: 2, documents: 1 },
    );
    const device = await localDevice();
    const progress: number[] = [];
    const first = await device.importData(handOver.text, {
      onProgress: (p) => progress.push(p.done),
    });
    expect(first).toEqual({ imported: 9, skipped: 0, refused: [], cancelled: false });
    expect(progress.at(-1)).toBe(9);

    const items = await listItems(device.engine);
    expect(items).toHaveLength(9);
    const login = byTitle(items, "Login");
    expect(login.overview).toMatchObject({
      category: "login",
      urls: ["https://keepassxc.org", "https://twitter.com"],
      tags: ["website", "1Password / Personal"],
      favorite: true,
    });
    expect(login.details.fields).toEqual({
      username: "team@keepassxc.org",
      password: "password",
      totp: "DFDFDEF",
      notes: "Note to self",
    });
    expect(custom(login)).toMatchObject({
      "Extra Data · one-time password": "DFDFDEFDEF",
      "Extra Data · phone": "555-123-45678",
    });
    expect(login.details._onePasswordSource).toMatch(
      /^[A-Za-z0-9]+\/[a-z0-9]+\/55qbj3r6ftglrawryv46obdotq$/,
    );
    expect(byTitle(items, "Login Archived").overview.archived).toBe(true);
    expect(byTitle(items, "UUID 005 Password")).toMatchObject({
      overview: { category: "password" },
      details: { fields: { password: "uuid005password" } },
    });
    const wifi = byTitle(items, "Home Wifi");
    expect(wifi.details.fields.password).toBe("12345678");
    expect(custom(wifi)["base station name"]).toBe("wifi1");
    expect(byTitle(items, "Credit Card")).toMatchObject({
      overview: { category: "card" },
      details: {
        fields: { cardholder: "KeePassXC", number: "1234567890", cvv: "123", expiry: "06/2022" },
      },
    });
    expect(byTitle(items, "Secure Note")).toMatchObject({
      overview: { category: "note", tags: ["Note", "Secret Stuff", "1Password / Personal"] },
      details: { fields: { notes: "This is a note" } },
    });
    expect(byTitle(items, "Identity")).toMatchObject({
      overview: { category: "identity" },
      details: {
        fields: {
          firstName: "KeePass",
          lastName: "XC",
          birthDate: "2016-01-01",
          address: "123 Avenue Rd",
          city: "Boston",
          state: "MA",
          postalCode: "12345",
          country: "us",
        },
      },
    });
    const bank = byTitle(items, "Bank Account");
    expect(bank.overview.tags).toEqual(["1Password / Shared"]);
    expect(custom(bank)).toMatchObject({
      "bank name": "Wells Fargo",
      "routing number": "12345678",
    });

    const logo = byTitle(items, "KeePassXC Logo");
    const [record] = logo.details.attachments ?? [];
    expect(record).toMatchObject({
      name: "keepassxc.png",
      mime: "application/octet-stream",
      size: 18422,
    });
    const png = await device.getAttachment(logo.id, record?.id ?? "");
    expect([...png.subarray(0, 8)]).toEqual([0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a]);

    const again = await device.importData(handOver.text);
    expect(again).toEqual({ imported: 0, skipped: 9, refused: [], cancelled: false });
    const after = await listItems(device.engine);
    expect(after).toHaveLength(9);
    expect(byTitle(after, "KeePassXC Logo").details.attachments).toHaveLength(1);
  });
});

describe("1Password export documents from other importers' tests", () => {
  const dir = resolve(PUX_DIR, "export-data");
  const names = readdirSync(dir).filter((name) => name.endsWith(".json"));

  it.each(names)("%s imports every item once", async (name) => {
    const data = JSON.parse(readFileSync(resolve(dir, name), "utf8")) as {
      accounts: { vaults: { items: { details: Record<string, unknown> }[] }[] }[];
    };
    const files: Record<string, string> = {};
    for (const item of data.accounts.flatMap((a) => a.vaults.flatMap((v) => v.items))) {
      const doc = item.details.documentAttributes as
        { documentId: string; fileName: string; decryptedSize: number } | undefined;
      // The fixtures carry no files; stand in bytes of the declared size.
      if (doc !== undefined)
        files[`files/${doc.documentId}__${doc.fileName}`] = Buffer.alloc(
          doc.decryptedSize,
          1,
        ).toString("base64url");
    }
    const count = data.accounts.flatMap((a) => a.vaults.flatMap((v) => v.items)).length;
    const text = JSON.stringify({ format: "obelin-1password-import", data, files });
    const device = await localDevice();
    expect(await device.importData(text)).toMatchObject({ imported: count, refused: [] });
    expect(await listItems(device.engine)).toHaveLength(count);
    expect(await device.importData(text)).toMatchObject({ imported: 0, skipped: count });
    expect(await listItems(device.engine)).toHaveLength(count);
  });
});
