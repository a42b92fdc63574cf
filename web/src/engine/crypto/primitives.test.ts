import { describe, expect, it } from "vitest";
import { loadVectors } from "../testing/testdata";
import { fromHex, toHex, utf8 } from "./encoding";
import { hkdfSha256, pbkdf2Sha256, randomBytes } from "./primitives";

interface Hkdf {
  cases: { rfc_section: string; ikm: string; salt: string; info: string; L: number; okm: string }[];
}
interface Pbkdf2 {
  cases: { P: string; S: string; c: number; dkLen: number; dk: string }[];
}
const hkdf = loadVectors("rfc5869_hkdf_sha256.json") as Hkdf | null;
const pbkdf2 = loadVectors("pbkdf2_hmac_sha256.json") as Pbkdf2 | null;

describe.skipIf(hkdf === null)("HKDF-SHA256 (RFC 5869)", () => {
  it.each(hkdf?.cases ?? [])("case $rfc_section", async (v) => {
    expect(toHex(await hkdfSha256(fromHex(v.ikm), fromHex(v.salt), fromHex(v.info), v.L))).toBe(
      v.okm,
    );
  });
});

describe.skipIf(pbkdf2 === null)("PBKDF2-HMAC-SHA256", () => {
  // The 16777216-iteration case only proves patience.
  const cases = (pbkdf2?.cases ?? []).filter((v) => v.c <= 100000);
  it.each(cases)("P=$P c=$c", async (v) => {
    expect(toHex(await pbkdf2Sha256(utf8(v.P), utf8(v.S), v.c, v.dkLen))).toBe(v.dk);
  });
});

describe("randomBytes", () => {
  it("fills buffers larger than one platform call allows", () => {
    const bytes = randomBytes(70000);
    expect(bytes.length).toBe(70000);
    expect(bytes.subarray(65536).some((b) => b !== 0)).toBe(true);
  });
});
