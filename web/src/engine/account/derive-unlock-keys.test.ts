import { hkdfSync, pbkdf2Sync } from "node:crypto";
import { describe, expect, it } from "vitest";
import { bytesToBigInt } from "../crypto/bigint";
import { toBase64Url, utf8 } from "../crypto/encoding";
import { openSymmetric, sealSymmetric } from "../crypto/envelope";
import { randomBytes } from "../crypto/primitives";
import { SRP_N } from "../crypto/srp-group";
import { deriveUnlockKeysForTest, TEST_ITERATIONS } from "../testing/fast-kdf";
import { deriveUnlockKeys } from "./derive-unlock-keys";
import { formatSecretKey } from "./secret-key";

const secretBytes = randomBytes(16);
const secretKey = formatSecretKey(secretBytes);
const salt = randomBytes(16);
const kdf = { algo: "PBKDF2-HMAC-SHA256", iterations: TEST_ITERATIONS, salt: toBase64Url(salt) };
const accountId = "0f8fad5b-d9cb-469f-a165-70867728950e";

async function sameAuk(a: CryptoKey, b: CryptoKey): Promise<boolean> {
  const sealed = await sealSymmetric(a, utf8("probe"));
  return openSymmetric(b, sealed).then(
    () => true,
    () => false,
  );
}

describe("deriveUnlockKeys", () => {
  it("matches PBKDF2 then HKDF computed independently", async () => {
    const password = "correct horse battery staple";
    const passwordKey = pbkdf2Sync(password, salt, TEST_ITERATIONS, 32, "sha256");
    const xBytes = new Uint8Array(
      hkdfSync("sha256", passwordKey, secretBytes, `Obelin/srp/${accountId}`, 32),
    );
    const aukBytes = new Uint8Array(
      hkdfSync("sha256", passwordKey, secretBytes, `Obelin/auk/${accountId}`, 32),
    );
    const keys = await deriveUnlockKeysForTest(password, secretKey, accountId, kdf);
    expect(keys.x).toBe(bytesToBigInt(xBytes) % SRP_N);
    expect(await openSymmetric(keys.auk, await sealSymmetric(aukBytes, utf8("probe")))).toEqual(
      utf8("probe"),
    );
    expect(keys.auk.extractable).toBe(false);
  });

  it("binds the keys to the account", async () => {
    const a = await deriveUnlockKeysForTest("pw", secretKey, accountId, kdf);
    const b = await deriveUnlockKeysForTest(
      "pw",
      secretKey,
      "7c9e6679-7425-40de-944b-e07fc1f90ae7",
      kdf,
    );
    expect(a.x).not.toBe(b.x);
    expect(await sameAuk(a.auk, b.auk)).toBe(false);
  });

  it("derives the same keys from composed and decomposed forms of a password", async () => {
    const composed = await deriveUnlockKeysForTest("caf\u00e9", secretKey, accountId, kdf);
    const decomposed = await deriveUnlockKeysForTest("cafe\u0301", secretKey, accountId, kdf);
    expect(composed.x).toBe(decomposed.x);
    expect(await sameAuk(composed.auk, decomposed.auk)).toBe(true);
  });

  it("does not trim the password", async () => {
    const plain = await deriveUnlockKeysForTest("pw", secretKey, accountId, kdf);
    const spaced = await deriveUnlockKeysForTest("pw ", secretKey, accountId, kdf);
    expect(plain.x).not.toBe(spaced.x);
  });

  it("refuses an unreadable Secret Key before anything else", async () => {
    await expect(deriveUnlockKeys("pw", "BR-nonsense", accountId, kdf)).rejects.toThrow(
      "Invalid Secret Key",
    );
  });

  it("refuses an iteration count below the engine's own", async () => {
    await expect(deriveUnlockKeys("pw", secretKey, accountId, kdf)).rejects.toMatchObject({
      status: 495,
    });
  });
});
