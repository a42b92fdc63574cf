import { describe, expect, it } from "vitest";
import { sealBackup } from "../export/backup-file";
import type { AttachmentRecord, DecryptedItem, VaultSummary } from "../records/types";
import type { ImportDeps } from "./import-deps";
import { Importer } from "./import-data";
import { testVault } from "../testing/vault-summaries";

const vault = (id: string, more: Partial<VaultSummary> = {}) =>
  testVault(id, { ownerVerified: true, ...more });

/**
 * Imports over plain lists: saved items land in `saved`, attachments in `attached`; `events`
 * has a "save" per batch and an "announce" per announcement. Batch `failing` (from 1) fails.
 */
function fake(vaults: VaultSummary[], existing: DecryptedItem[] = [], failing = 0) {
  const saved: { vaultId: string; title: string }[] = [];
  const attached: { itemId: string; name: string }[] = [];
  const events: string[] = [];
  let n = 0;
  const deps: ImportDeps = {
    vaults: () => Promise.resolve(vaults),
    items: () => Promise.resolve(existing),
    saveNew: (vaultId, items) => {
      events.push("save");
      if (events.length === failing) return Promise.reject(new Error("disk full"));
      saved.push(...items.map((i) => ({ vaultId, title: i.overview.title })));
      return Promise.resolve(items.map(() => `new-${String((n += 1))}`));
    },
    announce: () => {
      events.push("announce");
    },
    importDraft: (draft) => {
      saved.push({ vaultId: draft.vaultId, title: draft.overview.title });
      return Promise.resolve({
        id: "drafted",
        vaultId: draft.vaultId,
        version: 0,
        overview: draft.overview,
        details: draft.details,
        trashed: false,
        pending: true,
        updatedAt: "",
      });
    },
    addAttachment: (itemId, _bytes, name) => {
      attached.push({ itemId, name });
      return Promise.resolve({ id: `att-${String(attached.length)}` } as AttachmentRecord);
    },
  };
  return { importer: new Importer(deps), saved, attached, events };
}

const CSV = "name,password\nOne,pw\n";
const onePux = (items: unknown[], files: Record<string, string> = {}) =>
  JSON.stringify({
    format: "obelin-1password-import",
    data: {
      accounts: [
        { attrs: { uuid: "acc" }, vaults: [{ attrs: { uuid: "v", name: "Private" }, items }] },
      ],
    },
    files,
  });
const item = (uuid: string, extra: Record<string, unknown> = {}) => ({
  uuid,
  categoryUuid: "001",
  overview: { title: uuid },
  details: { loginFields: [] },
  ...extra,
});
const earlier = (id: string, vaultId: string, source: string): DecryptedItem => ({
  id,
  vaultId,
  version: 1,
  overview: { category: "login", title: id },
  details: { fields: {}, _onePasswordSource: source },
  trashed: false,
  pending: false,
  updatedAt: "",
});

describe("where an import goes", () => {
  it.each<[string, VaultSummary[], string | undefined, string]>([
    [
      "only viewer vaults",
      [vault("a", { role: "viewer" })],
      undefined,
      "No vault you can import into",
    ],
    [
      "a named viewer vault",
      [vault("a"), vault("b", { role: "viewer" })],
      "b",
      "You can view this vault but not change it",
    ],
    ["a named vault that isn't there", [vault("a")], "zzz", "Unknown vault"],
  ])("refuses %s", async (_name, vaults, vaultId, message) => {
    const { importer, saved } = fake(vaults);
    await expect(
      importer.importData(CSV, vaultId === undefined ? {} : { vaultId }),
    ).rejects.toThrow(message);
    expect(saved).toEqual([]);
  });

  it("takes the named vault, else the default one", async () => {
    const vaults = [
      vault("shared", { shared: true }),
      vault("mine", { primary: true }),
      vault("other"),
    ];
    const { importer, saved } = fake(vaults);
    await importer.importData(CSV);
    await importer.importData(CSV, { vaultId: "other" });
    expect(saved.map((s) => s.vaultId)).toEqual(["mine", "other"]);
  });

  it("runs imports one after another", async () => {
    const { importer, saved } = fake([vault("a")]);
    await Promise.all([
      importer.importData("name,password\nFirst,x\n"),
      importer.importData("name,password\nSecond,y\n"),
    ]);
    expect(saved.map((s) => s.title)).toEqual(["First", "Second"]);
  });

  it("puts each backup vault into a private vault of the same name, else the target", async () => {
    const vaults = [
      vault("Home"),
      vault("Work", { shared: true }),
      vault("Target", { primary: true }),
    ];
    const backup = await sealBackup(
      {
        exportedAt: "",
        vaults: [
          {
            name: "Home",
            items: [{ overview: { category: "note", title: "h" }, details: { fields: {} } }],
          },
          {
            name: "Work",
            items: [{ overview: { category: "note", title: "w" }, details: { fields: {} } }],
          },
        ],
        files: {},
      },
      "backup password",
      1000,
    );
    const { importer, saved } = fake(vaults);
    await importer.importData(backup, { password: "backup password" });
    expect(saved).toEqual([
      { vaultId: "Home", title: "h" },
      { vaultId: "Target", title: "w" },
    ]);
  });
});

describe("telling the window about imported items", () => {
  const rows = (count: number) =>
    ["name,password", ...Array.from({ length: count }, (_, i) => `Site ${String(i)},pw`)].join(
      "\n",
    );

  it.each<[string, number, boolean, string[], string | null]>([
    ["a finished import", 0, false, ["save", "save", "save", "announce"], null],
    ["a cancelled one", 0, true, ["save", "announce"], null],
    ["one whose save fails", 2, false, ["save", "save", "announce"], "disk full"],
  ])("announces %s once, after its saves", async (_name, failing, cancel, expected, error) => {
    const { importer, events } = fake([vault("a")], [], failing);
    const stop = new AbortController();
    const run = importer.importData(rows(1200), {
      signal: stop.signal,
      onProgress: ({ done }) => {
        if (cancel && done > 0) stop.abort();
      },
    });
    if (error === null) await run;
    else await expect(run).rejects.toThrow(error);
    expect(events).toEqual(expected);
  });

  it("announces nothing when the file is refused before anything is saved", async () => {
    const { importer, events } = fake([vault("a")]);
    await expect(importer.importData("name,password\n")).rejects.toThrow(
      "That file has no rows to import",
    );
    expect(events).toEqual([]);
  });
});

describe("1Password imports against earlier ones", () => {
  it("refuses a target that is shared or not owned", async () => {
    for (const target of [vault("t", { shared: true }), vault("t", { owned: false })]) {
      const { importer } = fake([target]);
      await expect(importer.importData(onePux([item("x")]), { vaultId: "t" })).rejects.toThrow(
        "Choose a private vault you own for your 1Password import.",
      );
    }
  });

  it("skips items imported into another vault, reuses those in the target, saves the rest", async () => {
    const doc = {
      documentAttributes: { documentId: "d1", fileName: "scan.pdf", decryptedSize: 3 },
    };
    const items = [
      item("elsewhere"),
      item("here", { categoryUuid: "006", details: doc }),
      item("fresh"),
    ];
    const existing = [
      earlier("e1", "other", "acc/v/elsewhere"),
      earlier("h1", "target", "acc/v/here"),
      earlier("gone", "shared", "acc/v/fresh"),
    ];
    const vaults = [vault("target"), vault("other"), vault("shared", { shared: true })];
    const { importer, saved, attached } = fake(vaults, existing);
    const summary = await importer.importData(onePux(items, { "files/d1__scan.pdf": "AQID" }), {
      vaultId: "target",
    });
    expect(summary).toEqual({ imported: 2, skipped: 1, refused: [], cancelled: false });
    expect(saved).toEqual([{ vaultId: "target", title: "fresh" }]);
    expect(attached).toEqual([{ itemId: "h1", name: "scan.pdf" }]);
  });
});
