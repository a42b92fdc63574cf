import { describe, expect, it } from "vitest";
import { fromBase64Url, toBase64Url } from "../crypto/encoding";
import { sealSymmetric } from "../crypto/envelope";
import { randomBytes } from "../crypto/primitives";
import { openVaultKeyWrap, type VaultKeyOrigin, wrapVaultKey } from "./vault-key-wrap";

const symKey = randomBytes(32);
const vaultKey = randomBytes(32);
const vaultId = "6a1f0c4e-3b2d-4e5f-8a9b-0c1d2e3f4a5b";
const accountId = "0f8fad5b-d9cb-469f-a165-70867728950e";
const base = {
  symKey,
  vaultKey,
  vaultId,
  accountId,
  keyVersion: 7,
  origin: "created" as VaultKeyOrigin,
  primary: false,
};

const mutate = (wrap: string, change: (bytes: Uint8Array) => void) => {
  const bytes = fromBase64Url(wrap);
  change(bytes);
  return toBase64Url(bytes);
};

describe("vault key wrap, version 2", () => {
  it.each<[VaultKeyOrigin, boolean, number]>([
    ["unknown", false, 0],
    ["created", true, 1],
    ["joined", false, 4294967295],
    ["joined", true, 2],
  ])("round-trips origin %s, primary %s, key version %i", async (origin, primary, keyVersion) => {
    const wrap = await wrapVaultKey({ ...base, origin, primary, keyVersion });
    const bytes = fromBase64Url(wrap);
    expect(bytes[0]).toBe(2);
    expect(bytes[5]).toBe({ unknown: 0, created: 1, joined: 2 }[origin] + (primary ? 4 : 0));
    expect(await openVaultKeyWrap(symKey, wrap, vaultId, accountId)).toEqual({
      key: vaultKey,
      keyVersion,
      origin,
      primary,
    });
  });

  const tamperings: [string, (wrap: string) => string, string?, string?][] = [
    ["flags 3", (w) => mutate(w, (b) => (b[5] = 3))],
    ["flag bit 3 set", (w) => mutate(w, (b) => (b[5] = 1 | 8))],
    ["the top flag bit set", (w) => mutate(w, (b) => (b[5] = 1 | 0x80))],
    ["the origin changed to joined", (w) => mutate(w, (b) => (b[5] = 2))],
    ["the primary flag added", (w) => mutate(w, (b) => (b[5] = 5))],
    ["the key version raised", (w) => mutate(w, (b) => (b[4] = 8))],
    ["a flipped ciphertext byte", (w) => mutate(w, (b) => (b[30] = (b[30] ?? 0) ^ 1))],
    ["fewer than 6 bytes", (w) => toBase64Url(fromBase64Url(w).subarray(0, 5))],
    ["a copy to another vault", (w) => w, "7c9e6679-7425-40de-944b-e07fc1f90ae7"],
    ["a copy to another account", (w) => w, vaultId, "7c9e6679-7425-40de-944b-e07fc1f90ae7"],
    ["text that is not base64url", () => "***"],
  ];
  it.each(tamperings)(
    "refuses %s with bad vault key",
    async (_name, tamper, openVault = vaultId, openAccount = accountId) => {
      const wrap = await wrapVaultKey(base);
      await expect(openVaultKeyWrap(symKey, tamper(wrap), openVault, openAccount)).rejects.toThrow(
        "bad vault key",
      );
    },
  );

  it.each([
    ["a 31-byte key", { vaultKey: randomBytes(31) }, "bad vault key"],
    ["key version -1", { keyVersion: -1 }, "bad key version"],
    ["key version 2^32", { keyVersion: 2 ** 32 }, "bad key version"],
    ["key version 1.5", { keyVersion: 1.5 }, "bad key version"],
  ])("refuses to write %s", async (_name, change, text) => {
    await expect(wrapVaultKey({ ...base, ...change })).rejects.toThrow(text);
  });
});

describe("vault key wrap, version 1 (read only)", () => {
  const sealV1 = async (key: Uint8Array<ArrayBuffer>) =>
    toBase64Url(await sealSymmetric(symKey, key, `obelin/vaultkey/v1|${vaultId}|${accountId}`));

  it("reads with no key version, origin unknown, not primary", async () => {
    expect(await openVaultKeyWrap(symKey, await sealV1(vaultKey), vaultId, accountId)).toEqual({
      key: vaultKey,
      keyVersion: null,
      origin: "unknown",
      primary: false,
    });
  });

  it.each([
    ["a key that is not 32 bytes", () => sealV1(randomBytes(16)), vaultId],
    ["a copy to another vault", () => sealV1(vaultKey), "7c9e6679-7425-40de-944b-e07fc1f90ae7"],
  ])("refuses %s", async (_name, make, openVault) => {
    await expect(openVaultKeyWrap(symKey, await make(), openVault, accountId)).rejects.toThrow(
      "bad vault key",
    );
  });
});
