import { describe, expect, it } from "vitest";
import { encodeBase32With, fromHex, RFC4648_BASE32 } from "../crypto/encoding";
import { loadVectors } from "../testing/testdata";
import { totpCode } from "./totp-code";
import { parseTotp } from "./totp-parse";

interface Rfc6238 {
  digits: number;
  seeds: Record<string, { hex: string }>;
  cases: { time: number; mode: string; totp: string }[];
}
const rfc6238 = loadVectors("rfc6238_totp.json") as Rfc6238 | null;

const secret20 = encodeBase32With(
  RFC4648_BASE32,
  fromHex("3132333435363738393031323334353637383930"),
);

describe.skipIf(rfc6238 === null)("RFC 6238 vectors", () => {
  const modes: Record<string, string[]> = {
    SHA1: ["SHA1", "SHA-1"],
    SHA256: ["SHA256", "SHA-256", "sha256"],
    SHA512: ["SHA512", "SHA-512"],
  };
  const cases = (rfc6238?.cases ?? []).flatMap((v) =>
    (modes[v.mode] ?? []).map((spelling) => ({ ...v, spelling })),
  );

  it.each(cases)("$mode at $time written algorithm=$spelling", async (v) => {
    const seed = rfc6238?.seeds[v.mode]?.hex ?? "";
    const link = `otpauth://totp/Test?secret=${encodeBase32With(RFC4648_BASE32, fromHex(seed))}&digits=8&algorithm=${v.spelling}`;
    expect((await totpCode(link, v.time * 1000))?.code).toBe(v.totp);
  });
});

describe("parseTotp", () => {
  it.each([
    [
      "a bare secret with spaces and padding",
      `${secret20.slice(0, 8)} ${secret20.slice(8).toLowerCase()}==`,
      "SHA-1",
      6,
      30,
    ],
    ["a link with defaults", `otpauth://totp/x?secret=${secret20}`, "SHA-1", 6, 30],
    [
      "an upper-case link",
      `OTPAUTH://TOTP/x?secret=${secret20}&period=60&digits=7`,
      "SHA-1",
      7,
      60,
    ],
    [
      "hyphenated SHA-256",
      `otpauth://totp/x?secret=${secret20}&algorithm=SHA-256`,
      "SHA-256",
      6,
      30,
    ],
    ["SHA256", `otpauth://totp/x?secret=${secret20}&algorithm=SHA256`, "SHA-256", 6, 30],
    ["lower-case sha512", `otpauth://totp/x?secret=${secret20}&algorithm=sha512`, "SHA-512", 6, 30],
    ["an unknown algorithm", `otpauth://totp/x?secret=${secret20}&algorithm=MD5`, "SHA-1", 6, 30],
    [
      "digits and period that are not numbers or zero",
      `otpauth://totp/x?secret=${secret20}&digits=abc&period=0`,
      "SHA-1",
      6,
      30,
    ],
    [
      "negative or fractional digits and period",
      `otpauth://totp/x?secret=${secret20}&digits=-8&period=2.5`,
      "SHA-1",
      6,
      30,
    ],
  ])("reads %s", (_name, text, algorithm, digits, period) => {
    expect(parseTotp(text)).toMatchObject({
      algorithm,
      digits,
      period,
      secret: fromHex("3132333435363738393031323334353637383930"),
    });
  });

  it.each([
    ["empty text", "   "],
    ["a counter-based link", `otpauth://hotp/x?secret=${secret20}&counter=1`],
    ["a link without a secret", "otpauth://totp/x?digits=6"],
    ["a link with a bad secret", "otpauth://totp/x?secret=AB1C"],
    ["a bare secret shorter than 10 bytes", "JBSWY3DPEHPK3PX"],
    ["a bare secret with a character outside the alphabet", `${secret20}1`],
  ])("gives none for %s", (_name, text) => {
    expect(parseTotp(text)).toBeNull();
  });
});

describe("totpCode", () => {
  it("counts the seconds left in the period", async () => {
    expect(await totpCode(secret20, 59_000)).toEqual({ code: "287082", remaining: 1, period: 30 });
    expect((await totpCode(secret20, 60_000))?.remaining).toBe(30);
  });

  it("gives none for text that does not parse", async () => {
    expect(await totpCode("not a secret")).toBeNull();
  });
});
