import { describe, expect, it } from "vitest";
import { ApiError } from "../api/api-error";
import { toBase64Url } from "../crypto/encoding";
import { checkKdf } from "./kdf";

const salt = toBase64Url(new Uint8Array(16).fill(7));
const good = { algo: "PBKDF2-HMAC-SHA256", iterations: 650000, salt };

describe("checkKdf", () => {
  it.each([good, { ...good, iterations: 10000000 }, { ...good, salt: salt.slice(0, 21) + "w" }])(
    "accepts %j",
    (kdf) => {
      expect(() => {
        checkKdf(kdf);
      }).not.toThrow();
    },
  );

  it.each([
    ["one iteration fewer", { ...good, iterations: 649999 }],
    ["one more than the maximum", { ...good, iterations: 10000001 }],
    ["a fractional count", { ...good, iterations: 650000.5 }],
    ["a count as text", { ...good, iterations: "650000" }],
    ["another algorithm", { ...good, algo: "PBKDF2-HMAC-SHA1" }],
    ["a 15-byte salt", { ...good, salt: toBase64Url(new Uint8Array(15)) }],
    ["a 17-byte salt", { ...good, salt: toBase64Url(new Uint8Array(17)) }],
    ["a salt with stray low bits", { ...good, salt: salt.slice(0, 21) + "B" }],
    ["a padded salt", { ...good, salt: salt + "==" }],
    ["nothing", null],
  ])("refuses %s with status 495", (_name, kdf) => {
    let error: unknown;
    try {
      checkKdf(kdf);
    } catch (caught) {
      error = caught;
    }
    expect(error).toBeInstanceOf(ApiError);
    expect(error).toMatchObject({
      status: 495,
      message: "The server sent unsafe key-derivation settings",
    });
  });
});
