import { afterEach, describe, expect, it, vi } from "vitest";
import { toBase64Url } from "../crypto/encoding";
import { randomBytes } from "../crypto/primitives";
import { cryptoSelfTest, SELF_TEST_FAILED } from "../crypto/self-test-gate";
import { createAccountMaterial } from "./create-account-material";
import { deriveUnlockKeys } from "./derive-unlock-keys";
import { KDF_ALGO, KDF_ITERATIONS } from "./kdf";
import { rekeyForPassword } from "./rekey-for-password";
import { generateSecretKey } from "./secret-key";

describe("when the crypto self-test fails", () => {
  afterEach(() => {
    vi.restoreAllMocks();
  });

  it("refuses to derive, create or rekey account keys", async () => {
    vi.spyOn(cryptoSelfTest, "report").mockResolvedValue({ ok: false, failures: ["AES-256-GCM"] });
    const secretKey = generateSecretKey().text;
    const kdf = { algo: KDF_ALGO, iterations: KDF_ITERATIONS, salt: toBase64Url(randomBytes(16)) };
    await expect(deriveUnlockKeys("pw", secretKey, "acct", kdf)).rejects.toThrow(SELF_TEST_FAILED);
    await expect(createAccountMaterial("a@b.c", "pw")).rejects.toThrow(SELF_TEST_FAILED);
    const keyset = { privateKey: randomBytes(10), symKey: randomBytes(32) };
    await expect(rekeyForPassword("pw", secretKey, "acct", keyset)).rejects.toThrow(
      SELF_TEST_FAILED,
    );
  });
});
