import { createHash } from "node:crypto";
import { describe, expect, it } from "vitest";
import { generateP256KeyPair, randomBytes } from "../crypto/primitives";
import { vaultKeyIdentity } from "./key-identity";
import { memberEntry } from "./member-entry";

const sha256 = (...parts: (string | Uint8Array)[]) => {
  const hash = createHash("sha256");
  for (const part of parts) hash.update(part);
  return hash.digest();
};

describe("record identities", () => {
  it("names a member by the first 16 bytes of the labelled hash of account and key", async () => {
    const { publicKey } = await generateP256KeyPair();
    const entry = await memberEntry("acct", publicKey);
    expect(entry).toBe(
      sha256("obelin/vault-member/v1|acct|", publicKey).subarray(0, 16).toString("base64url"),
    );
    expect(await memberEntry("acct", (await generateP256KeyPair()).publicKey)).not.toBe(entry);
  });

  it("names a vault key by its labelled hash, 43 characters", async () => {
    const key = randomBytes(32);
    const identity = await vaultKeyIdentity(key);
    expect(identity).toHaveLength(43);
    expect(identity).toBe(sha256("obelin/vault-key-id/v1|", key).toString("base64url"));
  });
});
