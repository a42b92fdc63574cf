import { describe, expect, it } from "vitest";
import { fromBase64Url, toBase64Url, utf8 } from "../crypto/encoding";
import { sealSymmetric } from "../crypto/envelope";
import { generateP256KeyPair, importAesKey, randomBytes } from "../crypto/primitives";
import { openKeyset, sealKeyset } from "./keyset";

const accountId = "0f8fad5b-d9cb-469f-a165-70867728950e";

describe("keyset wrap", async () => {
  const auk = await importAesKey(randomBytes(32));
  const pair = await generateP256KeyPair();
  const symKey = randomBytes(32);
  const encKeyset = toBase64Url(
    await sealKeyset(auk, accountId, { privateKey: pair.privateKey, symKey }),
  );
  const record = { accountId, encKeyset, publicKey: toBase64Url(pair.publicKey) };

  it("wraps exactly privateKey then symKey and opens back", async () => {
    const opened = await openKeyset(auk, record);
    expect(opened).toMatchObject({
      accountId,
      auk,
      privateKey: pair.privateKey,
      publicKey: pair.publicKey,
      symKey,
    });
  });

  it("refuses under another key (a wrong password or Secret Key)", async () => {
    await expect(openKeyset(await importAesKey(randomBytes(32)), record)).rejects.toThrow(
      "decryption failed",
    );
  });

  it("refuses a keyset copied to another account", async () => {
    await expect(
      openKeyset(auk, { ...record, accountId: "7c9e6679-7425-40de-944b-e07fc1f90ae7" }),
    ).rejects.toThrow("decryption failed");
  });

  it("refuses a flipped byte", async () => {
    const bytes = fromBase64Url(encKeyset);
    bytes[30] = (bytes[30] ?? 0) ^ 1;
    await expect(openKeyset(auk, { ...record, encKeyset: toBase64Url(bytes) })).rejects.toThrow(
      "decryption failed",
    );
  });

  it("refuses when the server's public key is not the keyset's", async () => {
    const other = await generateP256KeyPair();
    await expect(
      openKeyset(auk, { ...record, publicKey: toBase64Url(other.publicKey) }),
    ).rejects.toThrow("The server's copy of your public key doesn't match your keyset");
  });

  it.each([
    [
      "a 31-byte symKey",
      { privateKey: toBase64Url(pair.privateKey), symKey: toBase64Url(randomBytes(31)) },
    ],
    ["a missing symKey", { privateKey: toBase64Url(pair.privateKey) }],
    ["a private key that is not one", { privateKey: "AAAA", symKey: toBase64Url(symKey) }],
  ])("calls %s a corrupt keyset", async (_name, json) => {
    const sealed = await sealSymmetric(
      auk,
      utf8(JSON.stringify(json)),
      `obelin/keyset/v1|${accountId}`,
    );
    await expect(openKeyset(auk, { ...record, encKeyset: toBase64Url(sealed) })).rejects.toThrow(
      "corrupt keyset",
    );
  });
});
