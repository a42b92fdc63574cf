import { readFileSync } from "node:fs";
import { resolve } from "node:path";
import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { TESTDATA_DIR } from "../testing/testdata";
import { makeZip } from "../testing/zip-writer";
import { read1pux } from "./read-1pux";
import * as texts from "./texts";
import { ZIP_DAMAGED, ZIP_METHOD, ZIP_UNREADABLE } from "./zip-reader";

const real = new Uint8Array(
  readFileSync(resolve(TESTDATA_DIR, "1pux/keepassxc-1PasswordExport.1pux")),
);
const known = new Set<unknown>([
  ...Object.values(texts).filter((v) => typeof v === "string"),
  ZIP_DAMAGED,
  ZIP_METHOD,
  ZIP_UNREADABLE,
]);
const utf8 = (s: string) => new TextEncoder().encode(s);
const exportData = (items: unknown[] = []) =>
  utf8(
    JSON.stringify({
      accounts: [
        { attrs: { uuid: "acct" }, vaults: [{ attrs: { uuid: "vault", name: "V" }, items }] },
      ],
    }),
  );
const doc = {
  uuid: "doc1",
  categoryUuid: "006",
  overview: { title: "Scan" },
  details: { documentAttributes: { documentId: "d1", fileName: "scan.pdf", decryptedSize: 4 } },
};

async function outcome(bytes: Uint8Array<ArrayBuffer>): Promise<string> {
  try {
    const result = await read1pux(bytes);
    return `ok ${String(result.count)}`;
  } catch (e) {
    return (e as Error).message;
  }
}

describe("reading a .1pux archive", () => {
  it("reads stored and deflated entries, with and without ZIP64 records", async () => {
    for (const zip64 of [false, true]) {
      const archive = makeZip(
        [
          { name: "export.attributes", data: utf8("{}") },
          { name: "export.data", data: exportData([doc]) },
          { name: "files/", data: new Uint8Array(), method: 0 },
          { name: "files/d1__scan.pdf", data: utf8("%PDF"), method: 0 },
          { name: "files/avatar.png", data: utf8("png!") },
        ],
        { zip64 },
      );
      const handOver = await read1pux(archive);
      expect({
        count: handOver.count,
        files: handOver.files,
        documents: handOver.documents,
      }).toEqual({ count: 1, files: 2, documents: 1 });
      expect((JSON.parse(handOver.text) as { files: unknown }).files).toEqual({
        "files/d1__scan.pdf": "JVBERg",
      });
    }
  });

  it.each<[string, () => Uint8Array<ArrayBuffer>, string]>([
    ["an archive over 25 MB", () => new Uint8Array(26214401), texts.PUX_ARCHIVE_TOO_BIG],
    [
      "no export.data",
      () => makeZip([{ name: "other.json", data: utf8("{}") }]),
      texts.PUX_NOT_1PUX,
    ],
    [
      "a name twice",
      () =>
        makeZip([
          { name: "export.data", data: exportData() },
          { name: "export.data", data: exportData() },
        ]),
      texts.PUX_DUPLICATE,
    ],
    [
      "a declared expansion over 25 MB",
      () => makeZip([{ name: "export.data", data: exportData(), declaredSize: 26214401 }]),
      texts.PUX_EXPANDED_TOO_BIG,
    ],
    [
      "entries that add up over 25 MB",
      () =>
        makeZip([
          { name: "export.data", data: exportData() },
          { name: "files/a", data: new Uint8Array(20e6) },
          { name: "files/b", data: new Uint8Array(7e6) },
        ]),
      texts.PUX_EXPANDED_TOO_BIG,
    ],
    [
      "a bomb that lies about its size",
      () => makeZip([{ name: "export.data", data: new Uint8Array(20e6), declaredSize: 1000 }]),
      ZIP_DAMAGED,
    ],
    [
      "another compression method",
      () => makeZip([{ name: "export.data", data: exportData(), method: 12 }]),
      ZIP_METHOD,
    ],
    [
      "export.data that isn't JSON",
      () => makeZip([{ name: "export.data", data: utf8("not json") }]),
      texts.PUX_NOT_1PUX,
    ],
    [
      "a document without its file",
      () => makeZip([{ name: "export.data", data: exportData([doc]) }]),
      texts.PUX_DOC_MISSING,
    ],
    [
      "a document of another size",
      () =>
        makeZip([
          { name: "export.data", data: exportData([doc]) },
          { name: "files/d1__scan.pdf", data: utf8("%PDF-1") },
        ]),
      texts.PUX_DOC_SIZE,
    ],
    ["plain text", () => utf8("hello, this is not a zip"), ZIP_UNREADABLE],
  ])("refuses %s", async (_name, build, message) => {
    expect(await outcome(build())).toBe(message);
  });

  it("refuses every truncation of a real archive with a message", async () => {
    for (let length = 0; length < real.length; length += 97) {
      const result = await outcome(real.slice(0, length));
      expect(known.has(result), result).toBe(true);
    }
  });

  it("answers any mutation of a real archive with a result or a message", async () => {
    await fc.assert(
      fc.asyncProperty(
        fc.array(fc.tuple(fc.nat(real.length - 1), fc.integer({ min: 0, max: 255 })), {
          minLength: 1,
          maxLength: 8,
        }),
        fc.nat(real.length),
        async (edits, cut) => {
          const bytes = real.slice(0, Math.max(cut, real.length - 64));
          for (const [at, value] of edits) if (at < bytes.length) bytes[at] = value;
          const result = await outcome(bytes);
          expect(result.startsWith("ok ") || known.has(result), result).toBe(true);
        },
      ),
      { numRuns: 400 },
    );
  });

  it("answers random bytes, with or without a ZIP end record, with a message", async () => {
    const end = [0x50, 0x4b, 0x05, 0x06];
    await fc.assert(
      fc.asyncProperty(fc.uint8Array({ maxLength: 400 }), fc.boolean(), async (noise, withEnd) => {
        const bytes = new Uint8Array(
          withEnd ? [...noise, ...end, ...new Array<number>(18).fill(0)] : noise,
        );
        const result = await outcome(bytes);
        expect(result.startsWith("ok ") || known.has(result), result).toBe(true);
      }),
      { numRuns: 1000 },
    );
  });
});
