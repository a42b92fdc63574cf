import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { keyFingerprint } from "./fingerprint";
import { generateP256KeyPair } from "./primitives";

describe("keyFingerprint", () => {
  it("shows the first 16 bytes of the labelled hash as eight groups of four hex digits", async () => {
    const { publicKey } = await generateP256KeyPair();
    const hash = createHash("sha256")
      .update("obelin/fingerprint/v1|")
      .update(publicKey)
      .digest("hex");
    const fingerprint = await keyFingerprint(publicKey);
    expect(fingerprint).toMatch(/^([0-9a-f]{4} ){7}[0-9a-f]{4}$/);
    expect(fingerprint.replace(/ /g, "")).toBe(hash.slice(0, 32));
  });
});
