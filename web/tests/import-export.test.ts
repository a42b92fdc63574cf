import { readFileSync } from "node:fs";
import { dirname, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { describe, expect, it } from "vitest";
import { listItems, saveItem, trashItem } from "../src/engine/items/item-ops";
import { defaultVault, listVaults } from "../src/engine/items/vault-ops";
import { backupFileName } from "../src/engine/export/backup-file";
import { read1pux } from "../src/engine/importers/read-1pux";
import { ITEM_KINDS } from "../src/engine/records/item-kinds";
import type { DecryptedItem } from "../src/engine/records/types";
import { makeZip } from "../src/engine/testing/zip-writer";
import { localDevice } from "./support/files-device";

const fixtures = resolve(dirname(fileURLToPath(import.meta.url)), "fixtures/csv");
const sample = (name: string) => readFileSync(resolve(fixtures, name), "utf8");

type Device = Awaited<ReturnType<typeof localDevice>>;

async function vaultId(device: Device): Promise<string> {
  const vault = await defaultVault(device.engine);
  if (vault === null) throw new Error("no vault");
  return vault.id;
}

const logins = async (device: Device) =>
  (await listItems(device.engine)).map((i) => ({
    title: i.overview.title,
    urls: i.overview.urls,
    ...i.details.fields,
  }));

describe("CSV exports of other tools", () => {
  const example = { username: "alice@example.com", password: 'pa,ss"word' };
  const github = { username: "bob", password: "hunter2" };

  it.each<[string, Record<string, unknown>[]]>([
    [
      "chrome.csv",
      [
        { title: "example.com", urls: ["https://example.com/login"], ...example },
        { title: "github.com", ...github, notes: "two\r\nlines" },
      ],
    ],
    [
      "firefox.csv",
      [
        { title: "example.com", urls: ["https://example.com"], ...example },
        { title: "github.com", urls: ["https://github.com"], ...github },
      ],
    ],
    [
      "bitwarden.csv",
      [
        {
          title: "Example",
          ...example,
          notes: "first line\nsecond line",
          totp: "otpauth://totp/Example:alice?secret=JBSWY3DPEHPK3PXP&issuer=Example",
        },
        { title: "GitHub", ...github },
      ],
    ],
    [
      "lastpass.csv",
      [
        { title: "Example", ...example, totp: "JBSWY3DPEHPK3PXP", notes: 'some "notes"' },
        { title: "GitHub", ...github },
      ],
    ],
    [
      "keepassxc.csv",
      [
        {
          title: "Example, Inc.",
          urls: ["https://accounts.example.com/login"],
          username: "alice@example.com",
          password: 'S3cr3t,"quoted"',
        },
        { title: "GitHub", urls: ["https://github.com"], ...github },
        { title: "Note only", notes: "line one\nline two", username: "", password: "" },
      ],
    ],
    [
      "safari.csv",
      [
        {
          title: "example.com (alice@example.com)",
          urls: ["https://example.com/"],
          ...example,
          totp: "otpauth://totp/Example:alice?secret=JBSWY3DPEHPK3PXP",
        },
        { title: "github.com (bob)", ...github },
      ],
    ],
  ])("%s imports as logins", async (name, expected) => {
    const device = await localDevice();
    const summary = await device.importData(sample(name));
    expect(summary).toEqual({
      imported: expected.length,
      skipped: 0,
      refused: [],
      cancelled: false,
    });
    const items = await listItems(device.engine);
    expect(items.every((i) => i.overview.category === "login")).toBe(true);
    // The import hands the window what it saved; opening the stored rows gives the same.
    device.engine.decrypted.clear();
    expect(await listItems(device.engine)).toEqual(items);
    const got = await logins(device);
    for (const want of expected) expect(got).toContainEqual(expect.objectContaining(want));
  });
});

describe("malformed input changes nothing", () => {
  const truncated = async () => {
    const archive = new Uint8Array(
      readFileSync(
        resolve(
          dirname(fileURLToPath(import.meta.url)),
          "../../../shared/testdata/1pux/keepassxc-1PasswordExport.1pux",
        ),
      ),
    );
    return (await read1pux(archive.slice(0, archive.length - 200))).text;
  };
  const bomb = async () =>
    (await read1pux(makeZip([{ name: "export.data", data: new Uint8Array(30e6) }]))).text;

  it.each<[string, () => Promise<string> | string, string]>([
    ["a truncated ZIP", truncated, "This file isn't a ZIP archive Obelin can read."],
    ["a ZIP bomb", bomb, "The expanded 1Password export must be smaller than 25 MB."],
    [
      "a CSV with a broken quote",
      () => 'name,username,password\nA,alice,"secret\nB,bob,pw\n',
      "Row 2 opens a double quote that never closes.",
    ],
    [
      "a 50 MB CSV",
      () => "name,username,password\n" + "x,y,z\n".repeat(9e6),
      "Import files can be up to 25 MB.",
    ],
    [
      "a CSV over 20,000 rows",
      () => "name,username,password\n" + "x,y,z\n".repeat(20001),
      "That file has more than 20,000 rows. Split it and import each part.",
    ],
    [
      "a 1Password hand-over with a bad item",
      () =>
        JSON.stringify({
          format: "obelin-1password-import",
          data: {
            accounts: [
              {
                attrs: { uuid: "a" },
                vaults: [
                  {
                    attrs: { uuid: "v" },
                    items: [
                      { uuid: "ok", overview: {}, details: {} },
                      { uuid: "x/y", overview: {}, details: {} },
                    ],
                  },
                ],
              },
            ],
          },
          files: {},
        }),
      "Invalid 1Password item reference.",
    ],
    [
      "a backup without its password",
      () =>
        JSON.stringify({
          format: "obelin-export",
          version: 1,
          kdf: { iterations: 1000, salt: "AAAA" },
          data: "",
        }),
      "This backup needs its export password",
    ],
  ])("%s", async (_name, input, message) => {
    const device = await localDevice();
    await device.importData(sample("chrome.csv"));
    const before = JSON.stringify(await listItems(device.engine));
    const text = async () => input();
    await expect(text().then((t) => device.importData(t))).rejects.toThrow(message);
    expect(JSON.stringify(await listItems(device.engine))).toBe(before);
  });

  it("refuses a backup under a wrong password or with unsupported settings", async () => {
    const device = await localDevice();
    await device.importData(sample("chrome.csv"));
    const backup = await device.exportVault("backup password");
    await expect(device.exportVault("short")).rejects.toThrow(
      "Use at least 8 characters for the export password",
    );
    await expect(device.importData(backup, { password: "not the password" })).rejects.toThrow(
      "Wrong export password",
    );
    const odd = JSON.stringify({
      ...JSON.parse(backup),
      kdf: { iterations: 10000001, salt: "AAAA" },
    });
    await expect(device.importData(odd, { password: "backup password" })).rejects.toThrow(
      "This backup's settings aren't supported",
    );
    expect(await listItems(device.engine)).toHaveLength(2);
  });
});

describe("backups", () => {
  async function everyKind(device: Device): Promise<DecryptedItem[]> {
    const vault = await vaultId(device);
    const saved: DecryptedItem[] = [];
    for (const kind of ITEM_KINDS) {
      const fields = Object.fromEntries(
        kind.fields.map((f) => [f.key, `${kind.category} ${f.key} ✓`]),
      );
      saved.push(
        await saveItem(device.engine, {
          vaultId: vault,
          overview: {
            category: kind.category,
            title: `A ${kind.label}`,
            urls: ["https://example.com"],
            tags: ["t1", "t2"],
            favorite: true,
            archived: kind.category === "note",
          },
          details: {
            fields,
            custom: [{ label: "Extra", value: "hidden", concealed: true }],
            passwordHistory: [{ value: "old", changedAt: "2025-01-01T00:00:00.000Z" }],
            totpSecret: "JBSWY3DPEHPK3PXP",
          },
        }),
      );
    }
    return saved;
  }

  it("round trip: every kind, field and file arrives in a fresh account", async () => {
    const a = await localDevice();
    const saved = await everyKind(a);
    const holder = saved[0];
    if (holder === undefined) throw new Error("nothing saved");
    const content = new Uint8Array(200000).map((_, i) => (i * 31) % 251);
    await a.addAttachment(holder.id, content, "scan.pdf", "application/pdf");
    await a.addAttachment(holder.id, new TextEncoder().encode("hello"), "hello.txt", "text/plain");
    const trashed = await saveItem(a.engine, {
      vaultId: holder.vaultId,
      overview: { category: "note", title: "Gone" },
      details: { fields: {} },
    });
    await trashItem(a.engine, trashed.id);
    const progress: string[] = [];
    const backup = await a.exportVault("backup password", (p) =>
      progress.push(`${String(p.done)}/${String(p.total)}`),
    );
    expect(progress).toEqual(["0/2", "1/2", "2/2"]);
    expect(JSON.parse(backup)).toMatchObject({
      format: "obelin-export",
      version: 1,
      kdf: { iterations: 1000 },
    });
    expect(backup).toContain('\n  "format"');
    expect(backupFileName(new Date(2026, 0, 2, 23, 59).getTime())).toBe(
      "obelin-backup-2026-01-02.json",
    );

    const b = await localDevice();
    const summary = await b.importData(backup, { password: "backup password" });
    expect(summary).toEqual({
      imported: ITEM_KINDS.length,
      skipped: 0,
      refused: [],
      cancelled: false,
    });
    const before = (await listItems(a.engine)).filter((i) => !i.trashed);
    const after = await listItems(b.engine);
    b.engine.decrypted.clear();
    expect(await listItems(b.engine)).toEqual(after);
    expect(after.map((i) => i.overview.title)).toEqual(before.map((i) => i.overview.title));
    for (const [index, item] of before.entries()) {
      const copy = after[index];
      if (copy === undefined) throw new Error("missing copy");
      expect(copy.overview).toEqual(item.overview);
      const { attachments: mine, ...details } = item.details;
      const { attachments: theirs, ...copied } = copy.details;
      expect(copied).toEqual(details);
      expect((theirs ?? []).map((r) => [r.name, r.mime, r.size])).toEqual(
        (mine ?? []).map((r) => [r.name, r.mime, r.size]),
      );
      for (const [n, record] of (mine ?? []).entries()) {
        const other = theirs?.[n];
        expect(await b.getAttachment(copy.id, other?.id ?? "")).toEqual(
          await a.getAttachment(item.id, record.id),
        );
      }
    }
  });

  it("a backup vault named like a private vault lands there", async () => {
    const a = await localDevice();
    await a.importData(sample("chrome.csv"));
    const backup = await a.exportVault("backup password");
    const b = await localDevice();
    const [vault] = await listVaults(b.engine);
    expect(vault?.name).toBe((await listVaults(a.engine))[0]?.name);
    await b.importData(backup, { password: "backup password" });
    expect(new Set((await listItems(b.engine)).map((i) => i.vaultId))).toEqual(
      new Set([vault?.id]),
    );
  });

  it("stops between items when cancelled and says so", async () => {
    const device = await localDevice();
    const controller = new AbortController();
    const csv =
      "name,username,password\n" +
      Array.from({ length: 1200 }, (_, i) => `site${String(i)},u,p`).join("\n");
    const summary = await device.importData(csv, {
      signal: controller.signal,
      onProgress: (p) => {
        if (p.done >= 500) controller.abort();
      },
    });
    expect(summary).toMatchObject({ imported: 500, cancelled: true });
    expect(await listItems(device.engine)).toHaveLength(500);
  });
});
