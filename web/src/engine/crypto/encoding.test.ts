import { describe, expect, it } from "vitest";
import { loadVectors } from "../testing/testdata";
import {
  decodeBase32With,
  encodeBase32With,
  fromBase64,
  fromBase64Url,
  fromHex,
  RFC4648_BASE32,
  toBase64,
  toBase64Url,
  toHex,
  utf8,
} from "./encoding";

interface Rfc4648 {
  rfc_vectors: { input_ascii: string; base64: string; base32: string; base16: string }[];
  computed_base64url_extra: { input_hex: string; base64url: string; base64url_nopad: string }[];
}
const vectors = loadVectors("rfc4648_base_encodings.json") as Rfc4648 | null;

describe.skipIf(vectors === null)("RFC 4648 vectors", () => {
  it.each(vectors?.rfc_vectors ?? [])("encodes and decodes %j", (v) => {
    const bytes = utf8(v.input_ascii);
    expect(toBase64(bytes)).toBe(v.base64);
    expect(toBase64Url(bytes)).toBe(v.base64.replace(/=+$/, ""));
    expect(fromBase64Url(v.base64)).toEqual(bytes); // padded input accepted
    expect(fromBase64(v.base64)).toEqual(bytes);
    expect(encodeBase32With(RFC4648_BASE32, bytes)).toBe(v.base32.replace(/=+$/, ""));
    expect(decodeBase32With(RFC4648_BASE32, v.base32.replace(/=+$/, ""))).toEqual(bytes);
    expect(toHex(bytes)).toBe(v.base16.toLowerCase());
  });

  it.each(vectors?.computed_base64url_extra ?? [])("base64url of $input_hex", (v) => {
    expect(toBase64Url(fromHex(v.input_hex))).toBe(v.base64url_nopad);
    expect(fromBase64Url(v.base64url)).toEqual(fromHex(v.input_hex));
    expect(fromBase64Url(v.base64url_nopad)).toEqual(fromHex(v.input_hex));
  });
});

describe("encodings", () => {
  it.each(["ab+c", "a", "abc$"])("refuses malformed base64url %s", (text) => {
    expect(() => fromBase64Url(text)).toThrow();
  });

  it("gives null for base32 outside the alphabet", () => {
    expect(decodeBase32With(RFC4648_BASE32, "MZX1")).toBeNull();
  });
});
