import { describe, expect, it } from "vitest";
import type { Bytes } from "./bytes";
import { utf8 } from "./encoding";
import { generateP256KeyPair } from "./primitives";
import { publicKeyFromPrivate } from "./public-key";
import { openSealedBlob, sealToPublicKey } from "./sealed-blob";

const message = utf8("vault key bytes");

describe("sealed blob", async () => {
  const recipient = await generateP256KeyPair();
  const stranger = await generateP256KeyPair();

  it("opens with the recipient's private key and the same label", async () => {
    const blob = await sealToPublicKey(recipient.publicKey, message, "obelin/share/v1|x");
    expect(blob[0]).toBe(2);
    expect((blob[1] ?? 0) * 256 + (blob[2] ?? 0)).toBe(91);
    expect(await openSealedBlob(recipient.privateKey, blob, "obelin/share/v1|x")).toEqual(message);
  });

  it("defaults the label to the empty text", async () => {
    expect(
      await openSealedBlob(
        recipient.privateKey,
        await sealToPublicKey(recipient.publicKey, message),
        "",
      ),
    ).toEqual(message);
  });

  const cases: [string, (blob: Bytes) => Bytes, string | undefined, string][] = [
    ["fewer than 3 bytes", () => Uint8Array.of(2, 0), undefined, "unknown sealed-blob version"],
    [
      "version 0x01",
      (b) => Uint8Array.of(1, ...b.subarray(1)),
      undefined,
      "unknown sealed-blob version",
    ],
    [
      "a key length below 26",
      (b) => Uint8Array.of(2, 0, 25, ...b.subarray(3)),
      undefined,
      "malformed sealed blob",
    ],
    [
      "a key length past the end",
      (b) => Uint8Array.of(2, 0xff, 0xff, ...b.subarray(3)),
      undefined,
      "malformed sealed blob",
    ],
    [
      "a flipped envelope byte",
      (b) => b.map((x, i) => (i === b.length - 1 ? x ^ 1 : x)),
      undefined,
      "decryption failed",
    ],
    ["a different label", (b) => b, "other", "decryption failed"],
  ];
  it.each(cases)("refuses %s", async (_name, tamper, label, text) => {
    const blob = await sealToPublicKey(recipient.publicKey, message, "label");
    await expect(
      openSealedBlob(recipient.privateKey, tamper(blob), label ?? "label"),
    ).rejects.toThrow(text);
  });

  it("does not open for another private key", async () => {
    const blob = await sealToPublicKey(recipient.publicKey, message);
    await expect(openSealedBlob(stranger.privateKey, blob)).rejects.toThrow();
  });

  it("recomputes the public key that the pair was made with", async () => {
    expect(await publicKeyFromPrivate(recipient.privateKey)).toEqual(recipient.publicKey);
  });
});
