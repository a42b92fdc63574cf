import { describe, expect, it } from "vitest";
import { formatSecretKey, generateSecretKey, parseSecretKey } from "./secret-key";

const bytes = Uint8Array.from({ length: 16 }, (_, i) => i * 17);
const text = formatSecretKey(bytes);

describe("Secret Key", () => {
  it("generates BR- and five groups of the Crockford alphabet that parse back", () => {
    const key = generateSecretKey();
    expect(key.version).toBe("BR");
    expect(key.text).toMatch(/^BR-[0-9A-HJKMNP-TV-Z]{6}(-[0-9A-HJKMNP-TV-Z]{5}){4}$/);
    expect(parseSecretKey(key.text)).toEqual(key.bytes);
  });

  it("encodes most significant bits first, the last character padded with zero bits", () => {
    expect(formatSecretKey(new Uint8Array(16).fill(0xff))).toBe(
      "BR-ZZZZZZ-ZZZZZ-ZZZZZ-ZZZZZ-ZZZZW",
    );
    expect(formatSecretKey(Uint8Array.of(0x08, ...new Uint8Array(15)))).toBe(
      "BR-100000-00000-00000-00000-00000",
    );
  });

  it.each([
    ["lower case", text.toLowerCase()],
    ["spaces for hyphens", text.replace(/-/g, " ")],
    ["no separators, padded", `  ${text.replace(/-/g, "")}\n`],
    ["O, I and L typed for 0, 1 and 1", text.replace(/0/g, "O").replace(/1/g, "l")],
  ])("accepts %s", (_name, typed) => {
    expect(parseSecretKey(typed)).toEqual(bytes);
  });

  it.each([
    ["another prefix", "BX" + text.slice(2)],
    ["25 characters", text.slice(0, -1)],
    ["27 characters", text + "0"],
    ["a character outside the alphabet", text.slice(0, -2) + "U" + text.slice(-1)],
    ["low bits set in the last character", text.slice(0, -1) + "1"],
    ["the second low bit set in the last character", text.slice(0, -1) + "2"],
    ["nothing", ""],
  ])("refuses %s", (_name, typed) => {
    expect(() => parseSecretKey(typed)).toThrow("Invalid Secret Key");
  });
});
