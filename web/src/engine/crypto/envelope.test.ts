import { describe, expect, it } from "vitest";
import type { Bytes } from "./bytes";
import { utf8 } from "./encoding";
import { openSymmetric, sealSymmetric } from "./envelope";
import { importAesKey, randomBytes } from "./primitives";

const key = randomBytes(32);
const plaintext = utf8("hello vault");

describe("symmetric envelope", () => {
  it("round-trips with a raw key or a key object, with and without a label", async () => {
    const keyObject = await importAesKey(key);
    for (const label of [undefined, "obelin/item/v1|a|b|overview"]) {
      const sealed = await sealSymmetric(key, plaintext, label);
      expect(sealed[0]).toBe(1);
      expect(sealed.length).toBe(1 + 12 + plaintext.length + 16);
      expect(await openSymmetric(keyObject, sealed, label)).toEqual(plaintext);
    }
  });

  it("draws a new IV every time", async () => {
    const a = await sealSymmetric(key, plaintext);
    const b = await sealSymmetric(key, plaintext);
    expect(a.subarray(1, 13)).not.toEqual(b.subarray(1, 13));
  });

  const tamperings: [string, (sealed: Bytes) => Bytes, string, string | RegExp][] = [
    ["28 bytes", () => new Uint8Array(28), "L", "ciphertext too short"],
    ["version 0x02", (s) => Uint8Array.of(2, ...s.subarray(1)), "L", "unknown ciphertext version"],
    [
      "a flipped ciphertext byte",
      (s) => s.map((b, i) => (i === 20 ? b ^ 1 : b)),
      "L",
      "decryption failed",
    ],
    ["a flipped IV byte", (s) => s.map((b, i) => (i === 3 ? b ^ 1 : b)), "L", "decryption failed"],
    ["a different label", (s) => s, "M", "decryption failed"],
  ];
  it.each(tamperings)("refuses %s", async (_name, tamper, label, message) => {
    const sealed = await sealSymmetric(key, plaintext, "L");
    await expect(openSymmetric(key, tamper(sealed), label)).rejects.toThrow(message);
  });

  it.each([16, 31, 33])("refuses a %i-byte key", async (length) => {
    await expect(sealSymmetric(randomBytes(length), plaintext)).rejects.toThrow(
      "AES key must be 32 bytes",
    );
    await expect(
      openSymmetric(randomBytes(length), await sealSymmetric(key, plaintext)),
    ).rejects.toThrow("AES key must be 32 bytes");
  });
});
