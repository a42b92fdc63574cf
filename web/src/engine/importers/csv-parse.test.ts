import fc from "fast-check";
import { describe, expect, it } from "vitest";
import { csvItems } from "./csv-import";
import { parseCsv } from "./csv-parse";

describe("CSV parsing", () => {
  it.each<[string, string[][]]>([
    [
      "a,b\r\nc,d",
      [
        ["a", "b"],
        ["c", "d"],
      ],
    ],
    [
      "a,b\nc,d\n",
      [
        ["a", "b"],
        ["c", "d"],
      ],
    ],
    ["a\rb\r\n", [["a"], ["b"]]],
    ['"x,y","he said ""hi"""\n', [["x,y", 'he said "hi"']]],
    ['"two\nlines",z', [["two\nlines", "z"]]],
    ['ab"c,d"e,f', [["abc,de", "f"]]],
    ["\ufeffname,password\n", [["name", "password"]]],
    ["a,,\n\nb", [["a", "", ""], [""], ["b"]]],
    ['""', [[""]]],
    ["", []],
  ])("%j", (text, rows) => {
    expect(parseCsv(text)).toEqual(rows);
  });

  it.each<[string, string]>([
    ["a\n" + "x,".repeat(64) + "x\n", "Row 2 has more than 64 columns."],
    ["a\n" + '"' + "v".repeat(65537) + '"', "Row 2 has a value longer than 64 KB."],
    ["a\n" + "v".repeat(65537), "Row 2 has a value longer than 64 KB."],
    [
      "h\n" + "r\n".repeat(20001),
      "That file has more than 20,000 rows. Split it and import each part.",
    ],
    ['name,password\nx,"broken\n', "Row 2 opens a double quote that never closes."],
  ])("refuses %#", (text, message) => {
    expect(() => parseCsv(text)).toThrow(message);
  });

  it("accepts 20,000 data rows, 64 columns and 64 KB values", () => {
    expect(parseCsv("h\n" + "r\n".repeat(20000))).toHaveLength(20001);
    expect(parseCsv("x,".repeat(63) + "x")[0]).toHaveLength(64);
    expect(parseCsv("v".repeat(65536))[0]?.[0]).toHaveLength(65536);
  });

  it("refuses a 50 MB file before reading it", () => {
    const big = "a".repeat(50 * 1024 * 1024);
    expect(() => parseCsv(big)).toThrow("That file is too large to import (25 MB at most).");
  });

  it("never fails other than with its own messages, on any text", () => {
    const alphabet = fc.constantFrom(",", '"', "\r", "\n", "a", "b", " ", "\ufeff", "é");
    fc.assert(
      fc.property(
        fc.array(alphabet, { maxLength: 300 }).map((chars) => chars.join("")),
        (text) => {
          try {
            const rows = parseCsv(text);
            expect(rows.every((row) => row.length >= 1)).toBe(true);
          } catch (e) {
            expect((e as Error).message).toMatch(/^(Row \d+ |That file )/);
          }
        },
      ),
      { numRuns: 3000 },
    );
  });

  it("reads back what a quoting writer wrote", () => {
    const quote = (v: string) => `"${v.replace(/"/g, '""')}"`;
    fc.assert(
      fc.property(
        fc.array(fc.array(fc.string({ maxLength: 20 }), { minLength: 1, maxLength: 6 }), {
          minLength: 1,
          maxLength: 20,
        }),
        (rows) => {
          const text = rows.map((row) => row.map(quote).join(",")).join("\r\n");
          expect(parseCsv(text)).toEqual(rows);
        },
      ),
      { numRuns: 1000 },
    );
  });
});

describe("CSV columns", () => {
  it("finds columns by any listed header in any letter case and names logins by host", () => {
    const items = csvItems("LOGIN URL,Password\nhttps://www.example.com/a,pw\n,,\n");
    expect(items).toEqual([
      {
        overview: { category: "login", title: "example.com", urls: ["https://www.example.com/a"] },
        details: { fields: { username: "", password: "pw", notes: "", totp: "" } },
      },
    ]);
  });

  it.each([
    ["name,password\n", "That file has no rows to import"],
    ["name,url\nx,y\n", "Couldn't find username or password columns"],
  ])("%j is refused", (text, message) => {
    expect(() => csvItems(text)).toThrow(message);
  });

  it('falls back to "Imported login" without title or address', () => {
    expect(csvItems("user\nbob\n")[0]?.overview.title).toBe("Imported login");
  });
});
