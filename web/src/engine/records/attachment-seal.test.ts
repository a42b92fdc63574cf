import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { randomBytes } from "../crypto/primitives";
import { openAttachment, sealAttachment } from "./attachment-seal";

const key = randomBytes(32);
const place = { vaultId: "v", itemId: "i", attachmentId: "a" };
const content = randomBytes(1000);

describe("attachment seal", () => {
  it("round-trips and hashes the sealed bytes", async () => {
    const { sealed, sha256 } = await sealAttachment(key, place, content);
    expect(sha256).toBe(createHash("sha256").update(sealed).digest("hex"));
    expect(await openAttachment(key, place, sealed)).toEqual(content);
  });

  it.each([{ attachmentId: "b" }, { itemId: "j" }, { vaultId: "w" }])(
    "does not open moved to %j",
    async (moved) => {
      const { sealed } = await sealAttachment(key, place, content);
      await expect(openAttachment(key, { ...place, ...moved }, sealed)).rejects.toThrow(
        "decryption failed",
      );
    },
  );
});
