import { describe, expect, it } from "vitest";
import { bytesToBigInt, modPow } from "../crypto/bigint";
import { fromBase64Url, toBase64Url } from "../crypto/encoding";
import { SRP_N } from "../crypto/srp-group";
import { memberEntry } from "../records/member-entry";
import { openVaultKeyWrap } from "../records/vault-key-wrap";
import { openVaultName } from "../records/vault-name";
import {
  createAccountMaterialForTest,
  deriveUnlockKeysForTest,
  rekeyForPasswordForTest,
} from "../testing/fast-kdf";
import { createAccountMaterial } from "./create-account-material";
import { openKeyset } from "./keyset";
import { rekeyForPassword } from "./rekey-for-password";

describe("account material", async () => {
  const material = await createAccountMaterialForTest(
    "  Someone@Example.COM ",
    "first master password",
  );
  const { account } = material;

  it("describes the account with normalised e-mail, BR key and PBKDF2 settings", () => {
    expect(account.email).toBe("someone@example.com");
    expect(account.accountId).toMatch(
      /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/,
    );
    expect(account.secretKeyVersion).toBe("BR");
    expect(account.kdf.algo).toBe("PBKDF2-HMAC-SHA256");
    expect(fromBase64Url(account.kdf.salt)).toHaveLength(16);
    expect(material.srp).toEqual({
      group: "RFC5054-2048",
      salt: account.kdf.salt,
      verifier: material.srp.verifier,
    });
    expect(bytesToBigInt(fromBase64Url(material.srp.verifier))).toBe(
      modPow(2n, material.srpX, SRP_N),
    );
  });

  it("opens again from the password and Secret Key", async () => {
    const { auk, x } = await deriveUnlockKeysForTest(
      "first master password",
      material.secretKey,
      account.accountId,
      account.kdf,
    );
    expect(x).toBe(material.srpX);
    const keyset = await openKeyset(auk, account);
    expect(keyset.symKey).toEqual(material.keyset.symKey);
    expect(toBase64Url(keyset.publicKey)).toBe(account.publicKey);
  });

  it("makes a first vault named Personal, created, primary, key version 1, with the creator as its only member", async () => {
    const { vaultId, encName, encVaultKey } = material.firstVault;
    const wrap = await openVaultKeyWrap(
      material.keyset.symKey,
      encVaultKey,
      vaultId,
      account.accountId,
    );
    expect(wrap).toMatchObject({ keyVersion: 1, origin: "created", primary: true });
    const name = await openVaultName(wrap.key, vaultId, encName);
    expect(name).toEqual({
      name: "Personal",
      members: [await memberEntry(account.accountId, material.keyset.publicKey)],
      counter: 0,
    });
  });

  it("rekeys for a new password: the new one opens the same keyset, the old one no longer does", async () => {
    const rekey = await rekeyForPasswordForTest(
      "second master password",
      material.secretKey,
      account.accountId,
      material.keyset,
    );
    expect(rekey.kdf.salt).not.toBe(account.kdf.salt);
    expect(rekey.srp.salt).toBe(rekey.kdf.salt);
    expect(rekey.srp.group).toBe("RFC5054-2048");
    const updated = { ...account, kdf: rekey.kdf, encKeyset: rekey.encKeyset };
    const fresh = await deriveUnlockKeysForTest(
      "second master password",
      material.secretKey,
      account.accountId,
      rekey.kdf,
    );
    expect(fresh.x).toBe(rekey.x);
    expect((await openKeyset(fresh.auk, updated)).symKey).toEqual(material.keyset.symKey);
    const stale = await deriveUnlockKeysForTest(
      "first master password",
      material.secretKey,
      account.accountId,
      rekey.kdf,
    );
    await expect(openKeyset(stale.auk, updated)).rejects.toThrow();
  });

  it.each([649999, 10000001, 1000.5])(
    "production entry points refuse %d iterations",
    async (iterations) => {
      await expect(createAccountMaterial("a@b.c", "pw", iterations)).rejects.toThrow(
        "The iteration count must be between",
      );
      await expect(
        rekeyForPassword("pw", material.secretKey, account.accountId, material.keyset, iterations),
      ).rejects.toThrow("The iteration count must be between");
    },
  );
});
